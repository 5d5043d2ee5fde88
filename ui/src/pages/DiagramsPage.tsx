// "/diagrams" lists the diagram and chart documents; "/diagrams/:id" edits one.
import { useParams } from "react-router";

import { DiagramDocument } from "../diagrams/page/DiagramDocument";
import { DiagramsList } from "../diagrams/page/DiagramsList";
import "../styles/docs.css";
import "../diagrams/page/diagramsPage.css";

export default function DiagramsPage() {
  const { id } = useParams();
  return id ? <DiagramDocument id={id} /> : <DiagramsList />;
}
