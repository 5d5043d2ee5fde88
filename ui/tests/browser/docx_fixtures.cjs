// DOCX files made by the journeys, small on disk: a package written by hand
// around raw DEFLATE data. A part of hundreds of megabytes is one
// compressed megabyte repeated: after a full flush the compressor starts
// afresh, so the same input gives the same bytes, and copies of them in a
// row inflate to the copies of the input.
"use strict";
const zlib = require("node:zlib");

const CONTENT_TYPES =
  '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
  '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
  '<Default Extension="xml" ContentType="application/xml"/>' +
  '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>';
const RELS =
  '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
  '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>';
const DOC_HEAD = '<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>';
const DOC_TAIL = "</w:body></w:document>";

/** A part given as its compressed bytes, its CRC and its size. */
function packedPart(name, data) {
  return { name, packed: zlib.deflateRawSync(data, { level: 9 }), crc: zlib.crc32(data), size: data.length };
}

/** A ZIP of packed parts. */
function zipOf(parts) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const { name, packed, crc, size } of parts) {
    const fileName = Buffer.from(name, "utf8");
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(8, 8); // deflate
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(packed.length, 18);
    local.writeUInt32LE(size, 22);
    local.writeUInt16LE(fileName.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(8, 10);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(packed.length, 20);
    central.writeUInt32LE(size, 24);
    central.writeUInt16LE(fileName.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(local, fileName, packed);
    centrals.push(central, fileName);
    offset += local.length + fileName.length + packed.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(parts.length, 8);
  end.writeUInt16LE(parts.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

const packageParts = () => [packedPart("[Content_Types].xml", Buffer.from(CONTENT_TYPES)), packedPart("_rels/.rels", Buffer.from(RELS))];

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
// A heading style and a bullet list, for documents that use them.
const STYLES = `<?xml version="1.0" encoding="UTF-8"?><w:styles ${W}><w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/></w:style></w:styles>`;
const NUMBERING =
  `<?xml version="1.0" encoding="UTF-8"?><w:numbering ${W}><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>` +
  '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>';

/** A DOCX whose document body is the text `body` of WordprocessingML, with a heading style and a bullet list defined. */
function docxOf(body) {
  return zipOf([
    ...packageParts(),
    packedPart("word/styles.xml", Buffer.from(STYLES)),
    packedPart("word/numbering.xml", Buffer.from(NUMBERING)),
    packedPart("word/document.xml", Buffer.from(DOC_HEAD + body + DOC_TAIL)),
  ]);
}

/** A zip bomb: one paragraph whose text unpacks to `mib` MiB of "A". */
function bombDocx(mib = 400) {
  const flush = { level: 9, finishFlush: zlib.constants.Z_FULL_FLUSH };
  const head = Buffer.from(`${DOC_HEAD}<w:p><w:r><w:t>`);
  const tail = Buffer.from(`</w:t></w:r></w:p>${DOC_TAIL}`);
  const megabyte = Buffer.alloc(1024 * 1024, 0x41);
  const once = zlib.deflateRawSync(megabyte, flush);
  let crc = zlib.crc32(head);
  for (let i = 0; i < mib; i++) crc = zlib.crc32(megabyte, crc);
  crc = zlib.crc32(tail, crc);
  const packed = Buffer.concat([zlib.deflateRawSync(head, flush), ...Array(mib).fill(once), zlib.deflateRawSync(tail, { level: 9 })]);
  return zipOf([...packageParts(), { name: "word/document.xml", packed, crc, size: head.length + mib * megabyte.length + tail.length }]);
}

/** `n` short paragraphs. */
function manyParagraphsDocx(n = 300_000) {
  return docxOf("<w:p><w:r><w:t>x</w:t></w:r></w:p>".repeat(n));
}

module.exports = { docxOf, bombDocx, manyParagraphsDocx };
