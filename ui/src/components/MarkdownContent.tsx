// Chat text drawn from the parsed records: every piece of the text reaches
// the page as a React text node, never as markup.
import { Check, Copy } from "lucide-react";
import { memo, useEffect, useMemo, useRef, useState, type ReactNode } from "react";

import { parseMarkdown, type Block, type Inline } from "./markdown";
import { openInAppWebview } from "./openInAppWebview";

function CodeBlock({ language, code }: { language: string | null; code: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = () => {
    navigator.clipboard?.writeText(code).then(
      () => {
        setCopied(true);
        clearTimeout(timer.current);
        timer.current = setTimeout(() => setCopied(false), 2000);
      },
      () => {},
    );
  };
  return (
    <div className="chat-code-block">
      <div className="chat-code-block__header">
        <span>{language ? language.toLowerCase() : "code"}</span>
        <button type="button" className={copied ? "chat-code-block__copy chat-code-block__copy--done" : "chat-code-block__copy"} onClick={copy}>
          {copied ? <Check size={12} /> : <Copy size={12} />}
          {copied ? "Copied" : "Copy"}
        </button>
      </div>
      <pre>
        <code>{code}</code>
      </pre>
    </div>
  );
}

function InlineView({ parts }: { parts: Inline[] }) {
  return (
    <>
      {parts.map((p, i) => {
        switch (p.kind) {
          case "code":
            return (
              <code key={i} className="chat-inline-code">
                {p.text}
              </code>
            );
          case "bold":
            return <strong key={i}>{p.text}</strong>;
          case "italic":
            return <em key={i}>{p.text}</em>;
          case "link":
            return (
              <a
                key={i}
                href={p.href}
                target="_blank"
                rel="noopener noreferrer"
                onClick={(e) => {
                  if (openInAppWebview(p.href)) e.preventDefault();
                }}
              >
                {p.text}
              </a>
            );
          default:
            return <span key={i}>{p.text}</span>;
        }
      })}
    </>
  );
}

function BlockView({ block }: { block: Block }): ReactNode {
  switch (block.kind) {
    case "code":
      return <CodeBlock language={block.language} code={block.code} />;
    case "heading": {
      const Tag = `h${block.level}` as "h1";
      return (
        <Tag>
          <InlineView parts={block.inline} />
        </Tag>
      );
    }
    case "list": {
      const Tag = block.ordered ? "ol" : "ul";
      return (
        <Tag>
          {block.items.map((item, i) => (
            <li key={i}>
              <InlineView parts={item} />
            </li>
          ))}
        </Tag>
      );
    }
    case "break":
      return <br />;
    default:
      return (
        <p>
          <InlineView parts={block.inline} />
        </p>
      );
  }
}

export const MarkdownContent = memo(function MarkdownContent({ content }: { content: string }) {
  const blocks = useMemo(() => parseMarkdown(content), [content]);
  if (blocks.length === 0) return null;
  return (
    <div className="chat-markdown">
      {blocks.map((block, i) => (
        <BlockView key={i} block={block} />
      ))}
    </div>
  );
});
