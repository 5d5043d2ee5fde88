// KaTeX's stylesheet, loaded with KaTeX itself.
import "katex/dist/katex.min.css";
