// The rules that turn a formula body into a value: empty, single
// reference, one call spanning the body, or an expression whose operands
// may be references and calls.
import { parseExpression, evaluateNode, CycleClosed, type OperandSource, type ParsedExpression } from "./expression";
import { FUNCTIONS } from "./functions";
import { containsOutsideQuotes, matchingParen, splitArguments } from "./scan";
import type { Scope } from "./scope";
import { DateOperand, EMPTY, operandOf, serialText } from "./operand";
import { REF_MISSING_SHEET, numberText, roundHalfUp, truthText, unknownName } from "./values";

/** What a formula body is, found once per distinct text. */
export type ParsedBody =
  | { kind: "empty" }
  | { kind: "deleted" }
  | { kind: "ref"; ref: string }
  | { kind: "call"; name: string; args: string[] }
  | { kind: "expr"; parsed: ParsedExpression }
  | { kind: "text" };

const SINGLE_REF = /^(?:(?:'.*'|[A-Za-z0-9_ ]+)!)?\$?[A-Za-z]+\$?\d+$/;
const CALL_START = /^([A-Za-z_]+)\(/;

// Parsing is pure, so each distinct body text is parsed once.
const bodies = new Map<string, ParsedBody>();
const MAX_CACHED_BODIES = 50_000;

function classify(body: string): ParsedBody {
  if (body === "") return { kind: "empty" };
  // A reference removed by a row or column delete is written "#REF!".
  if (containsOutsideQuotes(body, REF_MISSING_SHEET)) return { kind: "deleted" };
  if (SINGLE_REF.test(body)) return { kind: "ref", ref: body };
  const call = CALL_START.exec(body);
  if (call && body.endsWith(")") && matchingParen(body, call[1].length) === body.length - 1) {
    return { kind: "call", name: call[1].toUpperCase(), args: splitArguments(body.slice(call[1].length + 1, -1)) };
  }
  const parsed = parseExpression(body);
  return parsed ? { kind: "expr", parsed } : { kind: "text" };
}

export function parsedBody(body: string): ParsedBody {
  let parsed = bodies.get(body);
  if (!parsed) {
    if (bodies.size >= MAX_CACHED_BODIES) bodies.clear();
    parsed = classify(body);
    bodies.set(body, parsed);
  }
  return parsed;
}

/** Evaluates a trimmed formula body (the text after "="), given parsed when the caller holds it. */
export function evaluateBody(scope: Scope, body: string, parsed: ParsedBody = parsedBody(body)): string {
  const value = evaluateBodyKeeping(scope, body, parsed);
  return value === KEPT_NUMBER ? numberText(scope.resultNumber!) : value;
}

/**
 * What `evaluateBodyKeeping` gives for a result that is a finite number:
 * the value is then the text of the scope's `resultNumber`, made only
 * by a caller that needs it. Most computed numbers are read as numbers by
 * other formulas and never shown.
 */
export const KEPT_NUMBER: unique symbol = Symbol("kept number");

/** `evaluateBody`, with a finite number result left as `KEPT_NUMBER` and the scope's `resultNumber`. */
export function evaluateBodyKeeping(scope: Scope, body: string, parsed: ParsedBody): string | typeof KEPT_NUMBER {
  // An expression notes its own result number; any other body leaves none (nested bodies it read may have noted theirs).
  if (parsed.kind === "expr") return evaluateExpression(scope, body, parsed.parsed);
  const value = evaluateOther(scope, body, parsed);
  scope.resultNumber = undefined;
  return value;
}

function evaluateOther(scope: Scope, body: string, parsed: Exclude<ParsedBody, { kind: "expr" }>): string {
  switch (parsed.kind) {
    case "empty":
      return "";
    case "deleted":
      return REF_MISSING_SHEET;
    case "ref":
      return scope.resolve(parsed.ref);
    case "call":
      return callFunction(scope, parsed.name, parsed.args);
    case "text":
      return body;
  }
}

export function callFunction(scope: Scope, name: string, args: string[]): string {
  const fn = FUNCTIONS.get(name);
  return fn ? fn(args, scope) : unknownName(name);
}

class UnknownCall extends Error {
  constructor(readonly value: string) {
    super(value);
  }
}

function operandsOf(scope: Scope): OperandSource {
  return (scope.operands ??= {
    reference(ref, plain) {
      const v = scope.resolveOperand(ref, plain);
      if (scope.lastClosed) throw new CycleClosed();
      return v;
    },
    call(name, argText) {
      // A misspelt name inside arithmetic shows its error rather than counting as 0.
      if (!FUNCTIONS.has(name)) throw new UnknownCall(unknownName(name));
      return operandOf(callFunction(scope, name, splitArguments(argText)));
    },
  });
}

function evaluateExpression(scope: Scope, body: string, parsed: ParsedExpression): string | typeof KEPT_NUMBER {
  let result;
  try {
    result = evaluateNode(parsed.root, operandsOf(scope));
  } catch (e) {
    scope.resultNumber = undefined;
    if (e instanceof CycleClosed) return body;
    if (e instanceof UnknownCall) return e.value;
    throw e;
  }
  // Set after every nested evaluation has run, so it is this expression's own.
  scope.resultNumber = undefined;
  if (typeof result === "boolean") return truthText(result);
  if (typeof result === "string") return result;
  if (result instanceof DateOperand) return serialText(parsed.arithmetic ? roundHalfUp(result.serial, 10) : result.serial);
  // An empty cell standing alone in an expression counts as 0.
  let n = result === EMPTY ? 0 : result;
  if (!Number.isFinite(n)) return numberText(n);
  if (parsed.arithmetic) n = roundHalfUp(n, 10);
  // The text of -0 is "0", which reads back as 0; NaN and the infinities read back as texts, so they note none.
  scope.resultNumber = n === 0 ? 0 : n;
  return KEPT_NUMBER;
}
