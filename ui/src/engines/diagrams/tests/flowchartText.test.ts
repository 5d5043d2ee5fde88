import { describe, expect, it } from "vitest";

import { flowchartDirection, isFlowchart } from "../flowchartHeader";
import { diagramNode, type DiagramEdge } from "../graph";
import { parseFlowchart } from "../parseFlowchart";
import { MAX_DIAGRAM_TEXT } from "../textLimit";
import { quoteMermaidLabel, writeFlowchart } from "../writeFlowchart";

const nodesOf = (text: string) => parseFlowchart(text).nodes.map((n) => [n.id, n.data.label, n.data.shape]);
const edgesOf = (text: string) => parseFlowchart(text).edges.map((e) => (e.label ? `${e.source}>${e.target}:${e.label}` : `${e.source}>${e.target}`));
const unreadOf = (text: string) => parseFlowchart(text).unread;
const roundTrip = (text: string) => {
  const { nodes, edges } = parseFlowchart(text);
  return writeFlowchart(nodes, edges, flowchartDirection(text));
};

describe("flowchart header", () => {
  it.each([
    ["graph TD\nA", true, "TD"],
    ["  \n\n  flowchart lr  \nA", true, "LR"],
    ["GRAPH bt", true, "BT"],
    ["graph RL;A-->B", true, "RL"],
    ["graph TB", true, "TB"],
    ["flowchart", false, "TD"],
    ["graph TDX", false, "TD"],
    ["graph   LRA", false, "LR"],
    ["sequenceDiagram\nA->>B: hi", false, "TD"],
    ["graph XY", false, "TD"],
    ["", false, "TD"],
  ])("%j is a flowchart: %s, direction %s", (text, flowchart, direction) => {
    expect(isFlowchart(text)).toBe(flowchart);
    expect(flowchartDirection(text)).toBe(direction);
  });
});

describe("reading nodes", () => {
  it.each([
    ["A{Check}", ["A", "Check", "diamond"]],
    ["A((Hub))", ["A", "Hub", "circle"]],
    ["A[Start]", ["A", "Start", "default"]],
    ["A(Soft)", ["A", "Soft", "default"]],
    ["Node_1", ["Node_1", "Node_1", "default"]],
    ["A([x])", ["A", "x", "default"]],
    ["A[(x)]", ["A", "x", "default"]],
    ["A[[x]]", ["A", "x", "default"]],
    ["A{{x}}", ["A", "x", "diamond"]],
    ["A(((x)))", ["A", "x", "circle"]],
    ["A>x]", ["A", "x", "default"]],
    ["A[/x/]", ["A", "x", "default"]],
    ['A["f(x)"]', ["A", "f(x)", "default"]],
    ['A["say #quot;hi#quot;"]', ["A", 'say "hi"', "default"]],
    ['A[""]', ["A", "A", "default"]],
    ['A["]', ["A", '"', "default"]],
    ["A[x]:::warm", ["A", "x", "default"]],
    ["Knoten_ü[Größe]", ["Knoten_ü", "Größe", "default"]],
  ])("%s", (text, node) => {
    expect(nodesOf(text)).toEqual([node]);
  });

  it.each([
    ["a comment", "%% A --> B"],
    ["a directive", "%%{init: {'theme': 'dark'}}%%"],
    ["an id with a dash", "my-node[x]"],
    ["an id with a dot", "a.b"],
    ["a link style", "linkStyle 0 stroke:#f00"],
    ["a class statement", "class A warm"],
    ["a class definition", "classDef warm fill:#f96"],
    ["a style statement", "style A fill:#f9f"],
    ["a click statement", "click A callback"],
    ["an empty bracket", "A[]"],
  ])("ignores %s", (_case, line) => {
    expect(nodesOf(`graph TD\n${line}`)).toEqual([]);
  });

  it("a later bare mention keeps the label; a later bracket mention replaces label and shape", () => {
    expect(nodesOf("graph TD\nA[Start]\nB\nA")).toEqual([
      ["A", "Start", "default"],
      ["B", "B", "default"],
    ]);
    expect(nodesOf("graph TD\nA[Start] --> B\nA{Check}")).toEqual([
      ["A", "Check", "diamond"],
      ["B", "B", "default"],
    ]);
  });

  it("puts every node at 0, 0 and skips only a leading header", () => {
    const { nodes } = parseFlowchart("graph LR\nA --> B");
    expect(nodes.map((n) => n.position)).toEqual([{ x: 0, y: 0 }, { x: 0, y: 0 }]);
    expect(nodes.every((n) => n.type === "diagramNode")).toBe(true);
    // Without a header the first line is a statement like any other.
    expect(nodesOf("A --> B")).toHaveLength(2);
  });
});

describe("reading links", () => {
  it.each([
    ["A --> B", ["A>B"]],
    ["A-->B", ["A>B"]],
    ["A -.-> B", ["A>B"]],
    ["A ==> B", ["A>B"]],
    ["A --- B", ["A>B"]],
    ["A -- yes --> B", ["A>B:yes"]],
    ["A--yes-->B", ["A>B:yes"]],
    ["A -. maybe .-> B", ["A>B:maybe"]],
    ["A == surely ==> B", ["A>B:surely"]],
    ["A -- plain line --- B", ["A>B:plain line"]],
    ["A -- yes --> B -- no --> C", ["A>B:yes", "B>C:no"]],
    ["A & B -- both --> C", ["A>C:both", "B>C:both"]],
    ["A -->|yes| B", ["A>B:yes"]],
    ["A -->| spaced label |B", ["A>B:spaced label"]],
    ["A -->|| B", ["A>B"]],
    ["A --> B --> C", ["A>B", "B>C"]],
    ["A & B --> C --> D", ["A>C", "B>C", "C>D"]],
    ["A --> B & C", ["A>B", "A>C"]],
    ["A --> B\nA --> B", ["A>B", "A>B"]],
    ["A --> B;", ["A>B"]],
    ["A --> B; B --> C", ["A>B", "B>C"]],
    ["bad-id --> B", []],
    ["A --> bad-id", []],
    ["A -->|a & b --> c| B", ["A>B:a & b --> c"]],
    ['A -->|it"s| B --> C', ['A>B:it"s', "B>C"]],
  ])("%s", (line, edges) => {
    expect(edgesOf(`graph TD\n${line}`)).toEqual(edges);
  });

  it("a left token that is not a node adds nothing, not even its right-hand nodes", () => {
    expect(nodesOf("graph TD\nbad-id --> B")).toEqual([]);
  });

  it("numbers edge ids by the edges read before", () => {
    expect(parseFlowchart("graph TD\nA --> B\nA --> B\nB --> C").edges.map((e) => e.id)).toEqual(["e-A-B-0", "e-A-B-1", "e-B-C-2"]);
  });

  it.each([
    ["brackets", 'A["x --> y"] --> B', ["A", "x --> y"]],
    ["an ampersand", "A[x & y] --> B", ["A", "x & y"]],
    ["a semicolon", 'A["a; b"] --> B', ["A", "a; b"]],
  ])("takes %s inside a label as label text", (_case, line, node) => {
    expect(edgesOf(`graph TD\n${line}`)).toEqual(["A>B"]);
    expect(nodesOf(`graph TD\n${line}`)[0].slice(0, 2)).toEqual(node);
  });

  it("flattens a subgraph, and lists every statement it could not keep", () => {
    const text = "flowchart TD\nsubgraph one [Group]\ndirection LR\nA --> B\nend\nB --> C\nstyle C fill:#f9f;";
    expect(nodesOf(text).map((n) => n[0])).toEqual(["A", "B", "C"]);
    expect(edgesOf(text)).toEqual(["A>B", "B>C"]);
    expect(unreadOf(text)).toEqual(["subgraph one [Group]", "direction LR", "end", "style C fill:#f9f"]);
  });

  it("reads nothing from a text over the size limit, and does not fail", () => {
    const line = "A --> B\n";
    const huge = "graph TD\n" + line.repeat(Math.ceil(MAX_DIAGRAM_TEXT / line.length) + 1);
    expect(parseFlowchart(huge)).toEqual({ nodes: [], edges: [], unread: [] });
    expect(() => parseFlowchart('graph TD\nA["unclosed --> B [ ( { |')).not.toThrow();
  });
});

describe("a flowchart read whole or in part", () => {
  // Drawn right by Mermaid in the chat and in the editor's block; the canvas
  // used to read it as a lone node "C" and write that back.
  const LABELLED = "flowchart TD\n  A[Plan] --> B{Ready?}\n  B -- yes --> C[Write draft]\n  B -- no --> A";

  it("reads labelled links and the loop, and writes them back without loss", () => {
    expect(unreadOf(LABELLED)).toEqual([]);
    expect(nodesOf(LABELLED)).toEqual([
      ["A", "Plan", "default"],
      ["B", "Ready?", "diamond"],
      ["C", "Write draft", "default"],
    ]);
    expect(edgesOf(LABELLED)).toEqual(["A>B", "B>C:yes", "B>A:no"]);
    const written = roundTrip(LABELLED);
    expect(written).toBe("graph TD\n  A[Plan]\n  B{Ready?}\n  C[Write draft]\n  A --> B\n  B -->|yes| C\n  B -->|no| A");
    expect(edgesOf(written)).toEqual(edgesOf(LABELLED));
  });

  it.each([
    ["a subgraph", "subgraph s\nA --> B\nend", ["subgraph s", "end"]],
    ["a class definition and use", "classDef warm fill:#f96\nclass A warm\nA", ["classDef warm fill:#f96", "class A warm"]],
    ["a style", "A --> B\nstyle A fill:#f9f", ["style A fill:#f9f"]],
    ["a click", "A\nclick A callback", ["click A callback"]],
    ["a link style", "A --> B\nlinkStyle 0 stroke:#f00", ["linkStyle 0 stroke:#f00"]],
    ["a comment", "%% keep me\nA --> B", ["%% keep me"]],
    ["a class suffix", "A[x]:::warm --> B", ["A[x]:::warm --> B"]],
    ["a circle-headed link", "A --o B", ["A --o B"]],
    ["a cross-headed link", "A --x B", ["A --x B"]],
    ["a two-way link", "A <--> B", ["A <--> B"]],
    ["an invisible link", "A ~~~ B", ["A ~~~ B"]],
    ["an id with a dash", "my-node --> B", ["my-node --> B"]],
    ["the shape syntax of Mermaid 11", "A@{ shape: rect }", ["A@{ shape: rect }"]],
    ["an unquoted bracket in a label", "A[f(x)] --> B", ["A[f(x)] --> B"]],
    ["a link with one end", "A -->", ["A -->"]],
  ])("lists %s as not read", (_case, body, unread) => {
    expect(unreadOf(`graph TD\n${body}`)).toEqual(unread);
  });

  it("a header with more on it than the direction is not read whole", () => {
    expect(unreadOf("graph TD extra\nA --> B")).toEqual(["graph TD extra"]);
  });
});

describe("writing", () => {
  it("writes the header, then nodes, then edges, two spaces in, without a final line feed", () => {
    const nodes = [diagramNode("A", "One", "default"), diagramNode("B", "Two", "diamond"), diagramNode("C", "Hub", "circle")];
    const edges: DiagramEdge[] = [
      { id: "1", source: "A", target: "B" },
      { id: "2", source: "B", target: "C", label: "yes" },
    ];
    expect(writeFlowchart(nodes, edges, "LR")).toBe("graph LR\n  A[One]\n  B{Two}\n  C((Hub))\n  A --> B\n  B -->|yes| C");
  });

  it.each([
    ["two lines in LR", "graph LR\nA[One] --> B{Two}", "graph LR\n  A[One]\n  B{Two}\n  A --> B"],
    ["a flowchart header with a labelled link", "flowchart TD\nA -->|yes| B", "graph TD\n  A[A]\n  B[B]\n  A -->|yes| B"],
    ["every link kind, kept", "graph TD\nA -.-> B\nA ==> B\nA --- B\nA ---> B\nA -.- B\nA === B", "graph TD\n  A[A]\n  B[B]\n  A -.-> B\n  A ==> B\n  A --- B\n  A ---> B\n  A -.- B\n  A === B"],
    ["text on links, written as labels", "graph TD\nA -- yes --> B\nB -. no .-> A\nA == sure ==> B", "graph TD\n  A[A]\n  B[B]\n  A -->|yes| B\n  B -.->|no| A\n  A ==>|sure| B"],
    ["the round shape, kept", "graph TD\nA(Soft)", "graph TD\n  A(Soft)"],
    ["other bracket forms, kept", "graph TD\nA([Go]) --> B[(Store)] --> C{{Hex}} --> D[[Sub]] --> E>Flag] --> F(((Ring)))", "graph TD\n  A([Go])\n  B[(Store)]\n  C{{Hex}}\n  D[[Sub]]\n  E>Flag]\n  F(((Ring)))\n  A --> B\n  B --> C\n  C --> D\n  D --> E\n  E --> F"],
  ])("round trip of %s", (_case, text, written) => {
    expect(unreadOf(text)).toEqual([]);
    expect(roundTrip(text)).toBe(written);
    // What is written reads back whole, to the same text.
    expect(unreadOf(written)).toEqual([]);
    expect(roundTrip(written)).toBe(written);
  });

  it.each([
    ["Plain words", "Plain words"],
    ["f(x)", '"f(x)"'],
    ['say "hi"', '"say #quot;hi#quot;"'],
    ["a[b]", '"a[b]"'],
    ["{set}", '"{set}"'],
    ["a|b", '"a|b"'],
    ["a & b", '"a & b"'],
    ["a --> b", '"a --> b"'],
    ["a; b", '"a; b"'],
    ["", '""'],
    ["two\nlines", "two lines"],
  ])("quotes %j as %s", (label, written) => {
    expect(quoteMermaidLabel(label)).toBe(written);
  });

  it.each(["f(x)", 'say "hi"', "a[b] {c} |d|", "a & b --> c ==> d -.-> e --- f; g", "((x))"])("label %j reads back unchanged in every shape", (label) => {
    for (const shape of ["default", "diamond", "circle"] as const) {
      const text = writeFlowchart([diagramNode("A", label, shape), diagramNode("B", "B", "default")], [{ id: "e", source: "A", target: "B" }], "TD");
      const read = parseFlowchart(text);
      expect(read.nodes.map((n) => [n.data.label, n.data.shape])).toEqual([
        [label, shape],
        ["B", "default"],
      ]);
      expect(read.edges.map((e) => `${e.source}>${e.target}`)).toEqual(["A>B"]);
    }
  });

  it("an emptied label reads back as the node's id, keeping the node and its edges", () => {
    const text = writeFlowchart([diagramNode("A", "", "diamond"), diagramNode("B", "B", "default")], [{ id: "e", source: "A", target: "B" }], "TD");
    expect(nodesOf(text)).toEqual([
      ["A", "A", "diamond"],
      ["B", "B", "default"],
    ]);
    expect(edgesOf(text)).toEqual(["A>B"]);
  });
});
