// What an element shows inside its box, by its type. Colours and fonts
// from the document go into style properties only (a background colour,
// never the background shorthand), so a stored value cannot load anything.
import type { CSSProperties } from "react";

import { ChartView, type ChartConfig } from "../../../charts";
import { isObject, type JsonObject } from "../../format/json";
import { imageSourceKind } from "../../format/links";
import { MermaidView } from "./MermaidView";
import type { CanvasElement } from "./model";

const str = (v: unknown, fallback: string) => (typeof v === "string" && v !== "" ? v : fallback);
const num = (v: unknown, fallback: number) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);

export function textStyle(e: JsonObject): CSSProperties {
  return {
    fontSize: num(e.fontSize, 16),
    fontFamily: str(e.fontFamily, "sans-serif"),
    fontWeight: str(e.fontWeight, "400") as CSSProperties["fontWeight"],
    fontStyle: str(e.fontStyle, "normal"),
    color: str(e.color, "#1a1a1a"),
    textAlign: str(e.textAlign, "left") as CSSProperties["textAlign"],
    lineHeight: num(e.lineHeight, 1.4),
  };
}

function fillStyle(e: JsonObject): CSSProperties {
  const style: CSSProperties = { backgroundColor: str(e.fill, "#E7AC1E") };
  if (typeof e.stroke === "string" && e.stroke !== "") {
    style.border = `${num(e.strokeWidth, 1)}px solid`;
    style.borderColor = e.stroke;
  }
  return style;
}

function chartOf(e: JsonObject): ChartConfig {
  const c = isObject(e.chart) ? e.chart : {};
  return {
    ...c,
    type: str(c.type, "bar"),
    data: Array.isArray(c.data) ? (c.data as ChartConfig["data"]) : [],
    xKey: str(c.xKey, "name"),
    yKey: str(c.yKey, "value"),
  } as ChartConfig;
}

function ImageDrawing({ src }: { src: string }) {
  // Only pictures kept in the document or served by this application load:
  // a remote one would tell its server the document was opened.
  const kind = imageSourceKind(src, window.location.origin);
  if (kind === "inline" || kind === "local") return <img className="canvas-el__img" src={src} alt="" draggable={false} />;
  return <div className="canvas-el__image-empty">Image</div>;
}

export function ElementDrawing({ element }: { element: CanvasElement }) {
  switch (element.type) {
    case "text":
      return (
        <div className="canvas-el__text" style={textStyle(element)}>
          {typeof element.text === "string" ? element.text : ""}
        </div>
      );
    case "rect":
      return <div className="canvas-el__fill" style={{ ...fillStyle(element), borderRadius: num(element.cornerRadius, 0) }} />;
    case "circle":
      return <div className="canvas-el__fill" style={{ ...fillStyle(element), borderRadius: "50%" }} />;
    case "line":
      return (
        <div className="canvas-el__line-box">
          <div className="canvas-el__line" style={{ height: num(element.strokeWidth, 2), backgroundColor: str(element.stroke, "#1a1a1a") }} />
        </div>
      );
    case "image":
      return <ImageDrawing src={str(element.src, "")} />;
    case "chart":
      return (
        <div className="canvas-el__card canvas-el__card--chart">
          <ChartView config={chartOf(element)} className="canvas-el__chart" />
        </div>
      );
    case "diagram": {
      const d = isObject(element.diagram) ? element.diagram : {};
      return (
        <div className="canvas-el__card canvas-el__card--diagram">
          <MermaidView code={typeof d.code === "string" ? d.code : ""} />
        </div>
      );
    }
    default:
      // A kind of another writer: kept in the canvas, shown as its box.
      return <div className="canvas-el__unknown">{element.type}</div>;
  }
}
