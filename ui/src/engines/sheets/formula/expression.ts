// Tokenizer, parser and evaluator for the expressions of formula bodies:
// arithmetic, text joining and comparisons over numbers, texts, dates and
// truth values. Function calls are operands like references.
import { isPlainKey, matchingParen } from "./scan";
import { DateOperand, EMPTY, compareOperands, numberOf, sameKind, textOf, truthOf, type Operand } from "./operand";

export type { Operand } from "./operand";

export type Node =
  | { kind: "num"; value: number }
  | { kind: "str"; value: string }
  | { kind: "bool"; value: boolean }
  | { kind: "ref"; ref: string; plain: boolean }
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
  | { t: "str"; value: string }
  | { t: "bool"; value: boolean }
  | { t: "ref"; ref: string }
  | { t: "call"; name: string; argText: string }
  | { t: "op"; op: string };

const OPERATORS = ["===", "!==", "**", "<=", ">=", "<>", "==", "!=", "&&", "||", "+", "-", "*", "/", "%", "<", ">", "=", "!", "&", "|", "(", ")"];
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
    if (ch === '"') {
      // A text in double quotes; a doubled quote inside stands for one.
      let value = "";
      let j = i + 1;
      for (;;) {
        const close = text.indexOf('"', j);
        if (close < 0) throw new NotEvaluable();
        value += text.slice(j, close);
        if (text[close + 1] !== '"') {
          i = close + 1;
          break;
        }
        value += '"';
        j = close + 2;
      }
      tokens.push({ t: "str", value });
      continue;
    }
    if (ch === "'") {
      // Only a quoted sheet name: 'My Sheet'!A1.
      const close = text.indexOf("'", i + 1);
      if (close < 0 || text[close + 1] !== "!" || isWordChar(text[i - 1])) throw new NotEvaluable();
      WORD.lastIndex = close + 2;
      const cell = WORD.exec(text)?.[0] ?? "";
      if (WORD.lastIndex !== close + 2 + cell.length || !CELL.test(cell) || text[close + 2 + cell.length] === "(") {
        throw new NotEvaluable();
      }
      tokens.push({ t: "ref", ref: text.slice(i, close + 2 + cell.length) });
      i = close + 2 + cell.length;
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
      } else if (/^(?:true|false)$/i.test(word) && text[end] !== "(") {
        tokens.push({ t: "bool", value: word.toLowerCase() === "true" });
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

// Loosest first. "&" joins texts and binds tighter than comparisons, as in
// spreadsheets; the logical and bitwise operators sit below them.
const BINARY_LEVELS: string[][] = [
  ["||"],
  ["&&"],
  ["|"],
  ["=", "<>", "==", "!=", "===", "!=="],
  ["<", "<=", ">", ">="],
  ["&"],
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
      case "str":
        this.arithmetic = false;
        return { kind: "str", value: tok.value };
      case "bool":
        this.arithmetic = false;
        return { kind: "bool", value: tok.value };
      case "ref":
        // Found once here rather than at every evaluation: whether the text is a cell key as it stands.
        return { kind: "ref", ref: tok.ref, plain: isPlainKey(tok.ref) };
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
  /** The operand a reference stands for (`plain`: the text is a cell key of its own sheet); throws `CycleClosed` when it closes a cycle. */
  reference(ref: string, plain: boolean): Operand;
  /** The operand a call's result stands for. */
  call(name: string, argText: string): Operand;
}

/** Thrown by an operand source when a reference closes a cycle: the expression is then not evaluable. */
export class CycleClosed extends Error {}

export function evaluateNode(node: Node, src: OperandSource): Operand {
  // The kinds most met come first: a switch over texts tries its cases in order.
  switch (node.kind) {
    case "binary": {
      // && and || give one of their operands, evaluating the right one only when needed.
      if (node.op === "&&") {
        const a = evaluateNode(node.left, src);
        return truthOf(a) ? evaluateNode(node.right, src) : a;
      }
      if (node.op === "||") {
        const a = evaluateNode(node.left, src);
        return truthOf(a) ? a : evaluateNode(node.right, src);
      }
      const a = evaluateNode(node.left, src);
      const b = evaluateNode(node.right, src);
      return applyBinary(node.op, a, b);
    }
    case "ref":
      return src.reference(node.ref, node.plain);
    case "num":
    case "str":
    case "bool":
      return node.value;
    case "call":
      return src.call(node.name, node.argText);
    case "group":
      return evaluateNode(node.inner, src);
    case "unary": {
      const v = evaluateNode(node.arg, src);
      if (node.op === "!") return !truthOf(v);
      return node.op === "-" ? -numberOf(v) : numberOf(v);
    }
  }
}

const isDate = (v: Operand): v is DateOperand => v instanceof DateOperand;

function applyBinary(op: string, a: Operand, b: Operand): Operand {
  switch (op) {
    case "+": {
      // A date plus days is a date.
      const sum = numberOf(a) + numberOf(b);
      return isDate(a) !== isDate(b) ? new DateOperand(sum) : sum;
    }
    case "-": {
      // A date minus days is a date; a date minus a date is the days between.
      const diff = numberOf(a) - numberOf(b);
      return isDate(a) && !isDate(b) ? new DateOperand(diff) : diff;
    }
    case "*":
      return numberOf(a) * numberOf(b);
    case "/":
      return numberOf(a) / numberOf(b);
    case "%":
      return numberOf(a) % numberOf(b);
    case "**":
      return numberOf(a) ** numberOf(b);
    case "&":
      return textOf(a) + textOf(b);
    case "<":
      return compareOperands(a, b) < 0;
    case "<=":
      return compareOperands(a, b) <= 0;
    case ">":
      return compareOperands(a, b) > 0;
    case ">=":
      return compareOperands(a, b) >= 0;
    case "=":
    case "==":
      return compareOperands(a, b) === 0;
    case "<>":
    case "!=":
      return compareOperands(a, b) !== 0;
    case "===":
      return sameKind(a, b) && compareOperands(a, b) === 0;
    case "!==":
      return !(sameKind(a, b) && compareOperands(a, b) === 0);
    case "|":
      return numberOf(a) | numberOf(b);
  }
  throw new Error(`unknown operator ${op}`);
}

export { EMPTY };
