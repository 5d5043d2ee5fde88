// The shapes the framework hands to a node's importJSON.
import type { SerializedElementNode, SerializedLexicalNode, SerializedPartial } from "lexical";

export type StoredNode = SerializedPartial<SerializedLexicalNode>;
export type StoredElement = SerializedPartial<SerializedElementNode>;
