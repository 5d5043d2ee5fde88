// "/diagrams" lists the diagram and chart documents; "/diagrams/:id" edits one.
import { useParams } from "react-router";

import { DiagramDocument } from "./DiagramDocument";
import { DiagramsList } from "./DiagramsList";
import "../styles/docs.css";
import "./diagramsPage.css";

export default function DiagramsPage() {
  const { id } = useParams();
  return id ? <DiagramDocument id={id} /> : <DiagramsList />;
}
