// Reads an XMLTV file with a real XMLTV consumer and prints what it understood as JSON:
// the channel ids and, per programme, channel, start, stop (ISO, UTC) and title.
// Usage: node xmltv_check.js FILE
import { readFileSync } from "node:fs";
import { parseXmltv } from "@iptv/xmltv";

// The grabber's own files are Windows-1252 without a declaration; a guide handed on in grabber
// mode declares UTF-8.
const bytes = readFileSync(process.argv[2]);
const utf8 = /^<\?xml[^>]*encoding="UTF-8"/i.test(bytes.subarray(0, 100).toString("latin1"));
const text = bytes.toString(utf8 ? "utf8" : "latin1");
const tv = parseXmltv(text);
const iso = (d) => (d instanceof Date && !isNaN(d) ? d.toISOString() : null);
const out = {
  channels: (tv.channels || []).map((c) => c.id),
  programmes: (tv.programmes || []).map((p) => [
    p.channel,
    iso(p.start),
    iso(p.stop),
    p.title && p.title[0] ? p.title[0]._value : null,
    p.category && p.category[0] ? p.category[0]._value : null,
  ]),
};
process.stdout.write(JSON.stringify(out));
