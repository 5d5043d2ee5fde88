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

/** Longer expressions are refused rather than typeset: a pasted megabyte would stall the page. */
export const MAX_EXPRESSION_LENGTH = 20_000;

export async function renderMath(expression: string, displayMode: boolean): Promise<string> {
  if (expression.length > MAX_EXPRESSION_LENGTH) throw new Error("The equation is too long to typeset.");
  const katex = await load();
  return katex.renderToString(expression, { displayMode, throwOnError: false, trust: false, strict: "ignore", maxExpand: 1000 });
}
