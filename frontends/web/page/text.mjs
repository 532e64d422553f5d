// The text screen of a PC after a mode set: 80 columns by 25 lines,
// written as DOS writes to the console (carriage return, line feed,
// backspace, tab; bell silent; other bytes as code page 437 glyphs).

// Code page 437, one glyph a byte; the control codes as the VGA shows them.
export var Glyphs =
  ' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼' +
  ' !"#$%&\'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_' +
  '`abcdefghijklmnopqrstuvwxyz{|}~⌂' +
  'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
  '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ';
export var Columns = 80;
export var Rows = 25;

// The screen after `bytes` (a string, one character a byte) are written
// from its top left: its lines, the last 25 of them once it has scrolled,
// joined by line breaks, each as far as the last place written on it.
export function textScreen(bytes) {
  var lines = [[]], column = 0;
  function newLine() {
    lines.push([]);
    if (lines.length > Rows) lines.shift();
  }
  function put(glyph) {
    var line = lines[lines.length - 1];
    while (line.length < column) line.push(' ');
    line[column] = glyph;
    if (++column === Columns) {
      column = 0;
      newLine();
    }
  }
  for (var i = 0; i < bytes.length; ++i) {
    var b = bytes.charCodeAt(i);
    if (b === 13) column = 0;
    else if (b === 10) newLine();
    else if (b === 8) {
      if (column > 0) --column;
    } else if (b === 7) continue;
    else if (b === 9) {
      do put(' '); while (column % 8 !== 0);
    } else put(Glyphs[b]);
  }
  return lines.map(function (l) { return l.join(''); }).join('\n');
}
