import { Fragment } from "react";

import { useActiveProject } from "../services/activeProject";
import { accuracyColor, dbBarPercent, healthRows, mapNodes, shownDbPath, STORAGE_CARDS, MAP_CENTER } from "./model";
import type { SettingsData } from "./useSettingsData";

function ProjectMap() {
  const { projects } = useActiveProject();
  const nodes = mapNodes(projects);
  return (
    <svg viewBox="0 0 280 160" className="mra-map" role="img" aria-label="Project connections">
      {nodes.length === 0 ? (
        <>
          <circle cx={MAP_CENTER.x} cy={MAP_CENTER.y} r={16} className="mra-map-empty" />
          <text x={MAP_CENTER.x} y={110} textAnchor="middle" fontSize={10} className="mra-map-empty-text">
            Create a project to see connections
          </text>
        </>
      ) : (
        <>
          {nodes.map((n, i) => (
            <line
              key={`l-${n.id}`}
              x1={MAP_CENTER.x}
              y1={MAP_CENTER.y}
              x2={n.x}
              y2={n.y}
              stroke={n.color}
              className="mra-map-line"
              style={{ animationDelay: `${80 * i}ms` }}
            />
          ))}
          <g className="mra-map-center">
            <circle cx={MAP_CENTER.x} cy={MAP_CENTER.y} r={16} />
            <text x={MAP_CENTER.x} y={MAP_CENTER.y + 4} textAnchor="middle" fontSize={10}>
              LA
            </text>
          </g>
          {nodes.map((n, i) => (
            <g
              key={`n-${n.id}`}
              className="mra-map-node"
              data-project-id={n.id}
              style={{ animationDelay: `${200 + 100 * i}ms`, transformOrigin: `${n.x}px ${n.y}px` }}
            >
              <circle cx={n.x} cy={n.y} r={10} fill={n.color} opacity={0.8} />
              <text x={n.x} y={n.y + 20} textAnchor="middle" className="mra-map-node-label">
                {n.label}
              </text>
            </g>
          ))}
        </>
      )}
    </svg>
  );
}

export function VantixTab({ data }: { data: SettingsData }) {
  const { modelInfo, health, toolStats, storage, storageLoading } = data;
  const loaded = modelInfo.status === "loaded";
  const dbPath = storage ? shownDbPath(storage.db_path) : null;
  return (
    <div className="settings-vantix">
      <div className="vantix-panels">
        <section className="vantix-panel">
          <h2 className="settings-section__title">Model Status</h2>
          <dl className="vantix-grid">
            <dt>Model</dt>
            <dd>{modelInfo.name}</dd>
            <dt>Status</dt>
            <dd>
              <span className={loaded ? "vantix-dot vantix-dot--on" : "vantix-dot"} aria-hidden="true" />
              {loaded ? "Loaded" : "Not Loaded"}
            </dd>
            <dt>Memory</dt>
            <dd>{modelInfo.memory}</dd>
            <dt>Speed</dt>
            <dd className="vantix-accent">{modelInfo.speed}</dd>
          </dl>
        </section>
        <section className="vantix-panel">
          <h2 className="settings-section__title">System Health</h2>
          <dl className="vantix-grid">
            {healthRows(health).map(([label, value]) => (
              <Fragment key={label}>
                <dt>{label}</dt>
                <dd>{value}</dd>
              </Fragment>
            ))}
          </dl>
        </section>
        <section className="vantix-panel">
          <h2 className="settings-section__title">Model Activity</h2>
          <p className="vantix-panel__note">
            Every tool the model attempts, recorded locally. Accuracy and hallucination counts come straight from the tool-audit log — nothing here is estimated.
          </p>
          <div className="vantix-activity">
            <div>
              <div className="vantix-big" style={toolStats ? { color: accuracyColor(toolStats.successRate) } : undefined} data-testid="tool-accuracy">
                {toolStats ? `${(toolStats.successRate * 100).toFixed(0)}%` : "—"}
              </div>
              <div className="vantix-label">Tool accuracy</div>
            </div>
            <div>
              <div className="vantix-num">{toolStats ? toolStats.total : "—"}</div>
              <div className="vantix-label">Total calls</div>
            </div>
            <div>
              <div className="vantix-num">{toolStats ? toolStats.hallucinated : "—"}</div>
              <div className="vantix-label">Hallucinated</div>
            </div>
          </div>
          {toolStats && toolStats.topHallucinations.length > 0 && (
            <div className="vantix-faked">
              <div className="vantix-label">Most-faked tools</div>
              {toolStats.topHallucinations.slice(0, 5).map(([name, count]) => (
                <div key={name} className="vantix-faked__row">
                  <span className="vantix-faked__dot" aria-hidden="true" />
                  <span className="vantix-faked__name">{name}</span>
                  <span className="vantix-faked__count">{`×${count}`}</span>
                </div>
              ))}
            </div>
          )}
        </section>
      </div>

      <div className="vantix-cards">
        {STORAGE_CARDS.map((card) => (
          <div key={card.key} className="vantix-card" data-testid={`storage-${card.key}`}>
            <div className="vantix-card__title">{card.title}</div>
            <div className="vantix-card__count">{storageLoading ? "..." : String(storage?.[card.key] ?? 0)}</div>
            <div className="vantix-card__detail">{card.detail}</div>
          </div>
        ))}
      </div>

      <div className="vantix-bottom">
        <section className="vantix-panel">
          <h2 className="settings-section__title">Where your data lives</h2>
          <code className="vantix-path" data-testid="db-path">
            {storageLoading ? "..." : dbPath ?? "—"}
          </code>
          <p className="vantix-panel__note">
            Everything is stored locally on this device. No files leave your machine. Your database grows with your usage — delete items you no longer need.
          </p>
          <div className="vantix-db">
            <span>Local Database</span>
            <span className="ds-badge ds-badge--accent" data-testid="db-size">
              {storageLoading ? "..." : storage?.db_size_human ?? "—"}
            </span>
          </div>
          <div className="vantix-bar">
            <div className="vantix-bar__fill" style={{ width: `${dbBarPercent(storage?.db_size)}%` }} data-testid="db-bar" />
          </div>
          <div className="vantix-panel__note">
            {storageLoading ? "Calculating..." : storage ? `~${storage.db_size_human ?? "—"} of ~500 MB typical usage` : "Unable to determine"}
          </div>
        </section>
        <section className="vantix-panel">
          <h2 className="settings-section__title">MRA™ Connections</h2>
          <p className="vantix-panel__note">How LUMRA links your library</p>
          <ProjectMap />
        </section>
      </div>
    </div>
  );
}
