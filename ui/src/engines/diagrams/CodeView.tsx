// The raw Mermaid text, for every kind of diagram.
export interface CodeViewProps {
  text: string;
  onType(text: string): void;
  onApply(): void;
}

export function CodeView({ text, onType, onApply }: CodeViewProps) {
  return (
    <div className="diagram-code-view">
      <textarea
        className="diagram-code-textarea"
        aria-label="Mermaid code"
        spellCheck={false}
        value={text}
        onChange={(event) => onType(event.target.value)}
      />
      <div className="diagram-code-footer">
        <button type="button" className="diagram-toolbar-btn active" onClick={onApply}>
          Apply Changes
        </button>
        <span className="diagram-code-hint">Mermaid syntax (flowchart, sequence, ER, gantt…)</span>
      </div>
    </div>
  );
}
