// An answer's Markdown drawn piece by piece: while it streams, the pieces
// before the last one keep their text and are not parsed or drawn again.
import { memo, useMemo } from "react";

import { MarkdownContent } from "../components";
import { streamSegments } from "./streamSegments";

export const StreamedMarkdown = memo(function StreamedMarkdown({ content }: { content: string }) {
  const pieces = useMemo(() => streamSegments(content), [content]);
  if (pieces.length === 1) return <MarkdownContent content={content} />;
  return (
    <>
      {pieces.map((piece, i) => (
        <MarkdownContent key={i} content={piece} />
      ))}
    </>
  );
});
