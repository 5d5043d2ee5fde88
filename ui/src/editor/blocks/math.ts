// Typesetting an equation, with KaTeX loaded on first use. Expressions come
// from documents and the model, so KaTeX's trust stays off: \href,
// \includegraphics and raw HTML commands draw as errors, never as links or
// markup.
type Katex = typeof import("katex").default;

let loading: Promise<Katex> | null = null;

function load(): Promise<Katex> {
  loading ??= Promise.all([import("katex"), import("./katexStyles")]).then(
    ([m]) => m.default,
    (err) => {
      loading = null;
      throw err;
    },
  );
  return loading;
}

export async function renderMath(expression: string, displayMode: boolean): Promise<string> {
  const katex = await load();
  return katex.renderToString(expression, { displayMode, throwOnError: false, trust: false, strict: "ignore", maxExpand: 1000 });
}
