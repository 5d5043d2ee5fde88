// A long streamed answer of the usual kind: paragraphs, lists and code
// blocks, made the same way every run.
const WORDS = "the river city market bridge harbour walk museum old town food travel guide morning evening square hill view street".split(" ");

export function answerText(bytes: number, seed = 7): string {
  let s = seed;
  const next = (n: number) => {
    s = (s * 1103515245 + 12345) & 0x7fffffff;
    return s % n;
  };
  const sentence = () => {
    const n = 8 + next(10);
    const words = Array.from({ length: n }, () => WORDS[next(WORDS.length)]);
    words[0] = words[0][0].toUpperCase() + words[0].slice(1);
    if (next(4) === 0) words[2] = `**${words[2]}**`;
    if (next(5) === 0) words[4] = `\`${words[4]}\``;
    return `${words.join(" ")}.`;
  };
  let out = "";
  for (let block = 0; out.length < bytes; block++) {
    if (block % 7 === 3) out += Array.from({ length: 4 }, () => `- ${sentence()}`).join("\n");
    else if (block % 11 === 5) out += "```js\nconst walk = (city) => city.streets.map((s) => s.name);\nconsole.log(walk(lyon));\n```";
    else out += Array.from({ length: 3 + next(3) }, sentence).join(" ");
    out += "\n\n";
  }
  return out.slice(0, bytes);
}
