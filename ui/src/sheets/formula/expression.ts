// Tokenizer, parser and evaluator for the arithmetic and comparison
// expressions of formula bodies. Operators follow JavaScript's number and
// boolean rules; function calls are operands like references.
import { matchingParen } from "./scan";

export type Operand = number | boolean;

export type Node =
  | { kind: "num"; value: number }
  | { kind: "ref"; ref: string }
  | { kind: "call"; name: string; argText: string }
  | { kind: "unary"; op: "+" | "-" | "!"; arg: Node }
  | { kind: "binary"; op: string; left: Node; right: Node }
  | { kind: "group"; inner: Node };

export interface ParsedExpression {
  root: Node;
  /** Only numbers, references, calls, parentheses and + - * / % **: the result is rounded. */
  arithmetic: boolean;
}

type Token =
  | { t: "num"; value: number }
  | { t: "ref"; ref: string }
  | { t: "call"; name: string; argText: string }
  | { t: "op"; op: string };

const OPERATORS = ["===", "!==", "**", "<=", ">=", "==", "!=", "&&", "||", "+", "-", "*", "/", "%", "<", ">", "!", "&", "|", "(", ")"];
const ARITHMETIC_OPS = new Set(["+", "-", "*", "/", "%", "**"]);
const NUMBER = /\d+(?:\.\d+)?|\.\d+/y;
const WORD = /[A-Za-z0-9_$]+/y;
const CELL = /^\$?[A-Za-z]+\$?\d+$/;
const SHEET_PREFIX = /^[A-Za-z_][A-Za-z0-9_]*$/;
const NAME = /^[A-Za-z_]+$/;

class NotEvaluable extends Error {}

function isWordChar(ch: string | undefined): boolean {
  return ch !== undefined && /[A-Za-z0-9_$.]/.test(ch);
}

function tokenize(text: string): Token[] {
  const tokens: Token[] = [];
  let i = 0;
  while (i < text.length) {
    const ch = text[i];
    if (ch === " " || ch === "\t" || ch === "\n" || ch === "\r") {
      i++;
      continue;
    }
    if (/[0-9.]/.test(ch)) {
      NUMBER.lastIndex = i;
      const m = NUMBER.exec(text);
      if (!m || isWordChar(text[i - 1])) throw new NotEvaluable();
      // A leading zero followed by more digits is not a number here.
      if (/^0\d/.test(m[0])) throw new NotEvaluable();
      tokens.push({ t: "num", value: Number(m[0]) });
      i += m[0].length;
      continue;
    }
    if (/[A-Za-z_$]/.test(ch)) {
      if (isWordChar(text[i - 1])) throw new NotEvaluable();
      WORD.lastIndex = i;
      const word = WORD.exec(text)![0];
      let end = i + word.length;
      if (text[end] === "!" && text[end + 1] !== "=") {
        if (!SHEET_PREFIX.test(word)) throw new NotEvaluable();
        WORD.lastIndex = end + 1;
        const cell = WORD.exec(text)?.[0] ?? "";
        if (WORD.lastIndex !== end + 1 + cell.length || !CELL.test(cell)) throw new NotEvaluable();
        end += 1 + cell.length;
        if (text[end] === "(") throw new NotEvaluable();
        tokens.push({ t: "ref", ref: `${word}!${cell}` });
      } else if (CELL.test(word)) {
        if (text[end] === "(") throw new NotEvaluable();
        tokens.push({ t: "ref", ref: word });
      } else if (NAME.test(word) && text[end] === "(") {
        const close = matchingParen(text, end);
        if (close < 0) throw new NotEvaluable();
        tokens.push({ t: "call", name: word.toUpperCase(), argText: text.slice(end + 1, close) });
        end = close + 1;
      } else {
        throw new NotEvaluable();
      }
      i = end;
      continue;
    }
    // "--" and "++" are decrement/increment in the language these rules come from.
    if ((ch === "-" || ch === "+") && text[i + 1] === ch) throw new NotEvaluable();
    const op = OPERATORS.find((o) => text.startsWith(o, i));
    if (!op) throw new NotEvaluable();
    tokens.push({ t: "op", op });
    i += op.length;
  }
  return tokens;
}

const BINARY_LEVELS: string[][] = [
  ["||"],
  ["&&"],
  ["|"],
  ["&"],
  ["==", "!=", "===", "!=="],
  ["<", "<=", ">", ">="],
  ["+", "-"],
  ["*", "/", "%"],
];

class Parser {
  private pos = 0;
  arithmetic = true;
  constructor(private readonly tokens: Token[]) {}

  parse(): Node {
    const node = this.level(0);
    if (this.pos !== this.tokens.length) throw new NotEvaluable();
    return node;
  }

  private peekOp(): string | null {
    const tok = this.tokens[this.pos];
    return tok && tok.t === "op" ? tok.op : null;
  }

  private level(depth: number): Node {
    if (depth === BINARY_LEVELS.length) return this.power();
    let left = this.level(depth + 1);
    for (;;) {
      const op = this.peekOp();
      if (op === null || !BINARY_LEVELS[depth].includes(op)) return left;
      this.pos++;
      if (!ARITHMETIC_OPS.has(op)) this.arithmetic = false;
      left = { kind: "binary", op, left, right: this.level(depth + 1) };
    }
  }

  private power(): Node {
    const base = this.unary();
    if (this.peekOp() !== "**") return base;
    // As in JavaScript, -2**2 is ambiguous and refused; (-2)**2 is fine.
    if (base.kind === "unary" && base.op !== "!") throw new NotEvaluable();
    this.pos++;
    return { kind: "binary", op: "**", left: base, right: this.power() };
  }

  private unary(): Node {
    const op = this.peekOp();
    if (op === "+" || op === "-" || op === "!") {
      this.pos++;
      if (op === "!") this.arithmetic = false;
      return { kind: "unary", op, arg: this.unary() };
    }
    return this.primary();
  }

  private primary(): Node {
    const tok = this.tokens[this.pos++];
    if (!tok) throw new NotEvaluable();
    switch (tok.t) {
      case "num":
        return { kind: "num", value: tok.value };
      case "ref":
        return { kind: "ref", ref: tok.ref };
      case "call":
        return { kind: "call", name: tok.name, argText: tok.argText };
      case "op": {
        if (tok.op !== "(") throw new NotEvaluable();
        const inner = this.level(0);
        if (this.peekOp() !== ")") throw new NotEvaluable();
        this.pos++;
        return { kind: "group", inner };
      }
    }
  }
}

/** The expression's tree, or null when the text is not an evaluable expression. */
export function parseExpression(text: string): ParsedExpression | null {
  try {
    const parser = new Parser(tokenize(text));
    const root = parser.parse();
    return { root, arithmetic: parser.arithmetic };
  } catch (e) {
    if (e instanceof NotEvaluable) return null;
    throw e;
  }
}

export interface OperandSource {
  /** The number a reference stands for; throws `CycleClosed` when it closes a cycle. */
  reference(ref: string): number;
  /** The number a call's result stands for. */
  call(name: string, argText: string): number;
}

/** Thrown by an operand source when a reference closes a cycle: the expression is then not evaluable. */
export class CycleClosed extends Error {}

function truthy(v: Operand): boolean {
  return typeof v === "boolean" ? v : v !== 0 && !Number.isNaN(v);
}

export function evaluateNode(node: Node, src: OperandSource): Operand {
  switch (node.kind) {
    case "num":
      return node.value;
    case "ref":
      return src.reference(node.ref);
    case "call":
      return src.call(node.name, node.argText);
    case "group":
      return evaluateNode(node.inner, src);
    case "unary": {
      const v = evaluateNode(node.arg, src);
      if (node.op === "!") return !truthy(v);
      return node.op === "-" ? -Number(v) : Number(v);
    }
    case "binary": {
      // && and || give one of their operands, evaluating the right one only when needed.
      if (node.op === "&&") {
        const a = evaluateNode(node.left, src);
        return truthy(a) ? evaluateNode(node.right, src) : a;
      }
      if (node.op === "||") {
        const a = evaluateNode(node.left, src);
        return truthy(a) ? a : evaluateNode(node.right, src);
      }
      const a = evaluateNode(node.left, src);
      const b = evaluateNode(node.right, src);
      return applyBinary(node.op, a, b);
    }
  }
}

function applyBinary(op: string, a: Operand, b: Operand): Operand {
  const x = Number(a);
  const y = Number(b);
  switch (op) {
    case "+":
      return x + y;
    case "-":
      return x - y;
    case "*":
      return x * y;
    case "/":
      return x / y;
    case "%":
      return x % y;
    case "**":
      return x ** y;
    case "<":
      return x < y;
    case "<=":
      return x <= y;
    case ">":
      return x > y;
    case ">=":
      return x >= y;
    case "==":
      return x === y;
    case "!=":
      return x !== y;
    case "===":
      return typeof a === typeof b && x === y;
    case "!==":
      return !(typeof a === typeof b && x === y);
    case "&":
      return x & y;
    case "|":
      return x | y;
  }
  throw new Error(`unknown operator ${op}`);
}
