// A long stored conversation for the browser journeys and benchmarks,
// written into a running application's library with Debian's sqlite3 in
// one transaction (the library is in WAL mode, so the application keeps
// serving meanwhile). Messages alternate user and assistant; assistant
// answers vary in length and carry Markdown, as real answers do.
//   LUMRA_SQLITE3  the sqlite3 program (default /usr/bin/sqlite3)
"use strict";
const { spawnSync } = require("node:child_process");
const path = require("node:path");

const libraryOf = (app) => path.join(app.home, ".local", "share", "LUMRA", "lumra.db");

// The text of message `i`, as the journeys expect to find it.
const userText = (i) => `Question ${i}: what about part ${i} of the plan?`;
const answerWord = (i) => `answer-${i}-end`;

function seedConversation(app, { id = "long-conversation", title = "A long conversation", count = 10000 } = {}) {
  const sql = `
PRAGMA busy_timeout = 10000;
BEGIN;
INSERT INTO conversations (id, title, message_count, created_at, updated_at)
  VALUES ('${id}', '${title.replace(/'/g, "''")}', ${count}, datetime('now', '-1 day'), datetime('now'));
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ${count})
INSERT INTO messages (id, conversation_id, ordinal, role, content, created_at)
SELECT '${id}-m' || i, '${id}', i,
  CASE WHEN i % 2 = 0 THEN 'user' ELSE 'assistant' END,
  CASE WHEN i % 2 = 0 THEN 'Question ' || i || ': what about part ' || i || ' of the plan?'
  ELSE 'Here is **part ' || i || '** of the answer. ' ||
       substr(replace(printf('%.' || (80 + (i * 37) % 700) || 'c', '.'), '.', 'The plan goes on with one more step and a short reason for it. '), 1, 80 + (i * 37) % 700) ||
       CASE WHEN i % 6 = 1 THEN char(10) || char(10) || '- first point' || char(10) || '- second point' || char(10) || '- third point' ELSE '' END ||
       CASE WHEN i % 10 = 3 THEN char(10) || char(10) || '\`\`\`' || char(10) || 'step(' || i || ')' || char(10) || '\`\`\`' ELSE '' END ||
       char(10) || char(10) || 'answer-' || i || '-end'
  END,
  datetime('now', '-1 day', '+' || i || ' seconds')
FROM n;
COMMIT;
`;
  const run = spawnSync(process.env.LUMRA_SQLITE3 || "/usr/bin/sqlite3", [libraryOf(app)], { input: sql, encoding: "utf8", timeout: 60000 });
  if (run.status !== 0) throw new Error(`seeding the conversation failed: ${run.stderr || run.error}`);
  return { id, title, count };
}

module.exports = { seedConversation, userText, answerWord };
