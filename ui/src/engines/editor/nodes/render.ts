// Block nodes draw through a renderer the editor view installs, so the
// node classes load in a headless editor (tests, conversions) without React
// components and their lazily loaded libraries.
import type { LexicalEditor, NodeKey } from "lexical";
import type { ReactNode } from "react";

import type { JsonObject } from "../format/json";

export interface BlockRenderProps {
  type: string;
  nodeKey: NodeKey;
  payload: JsonObject;
  editor: LexicalEditor;
}

let renderer: (props: BlockRenderProps) => ReactNode = () => null;

export function setBlockRenderer(r: (props: BlockRenderProps) => ReactNode): void {
  renderer = r;
}

export function renderBlock(props: BlockRenderProps): ReactNode {
  return renderer(props);
}
