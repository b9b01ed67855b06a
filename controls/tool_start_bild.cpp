/*
 * Maps tbild values to their names and to image cells of the built-in set. kNames holds one name
 * per value and kCells one cell per value. A lower-cased name index, built once, serves the
 * reverse lookup. Texts may carry a "+number" suffix: BildFromName adds it to the value, while
 * BildNameToImageIndex adds it to the cell. An unknown name shows an info message, and the caller
 * gets bi_none or -1.
 */
#include "controls/tool_start_bild.h"

#include <array>
#include <unordered_map>

#include "services/Utili2_text.h"
#include "services/tools_msgbox.h"

namespace {

// Indexed by the tbild value, so the order must match the enum. Casing here is irrelevant to
// lookups, since the index lower-cases every name.
const char* const kNames[kBildCount] = {
    "bi_none", "bi_dummy", "bi_Frau", "bi_Mann", "bi_else", "bi_Logo",
    "bi_ok", "bi_cancel", "bi_retry", "bi_add", "bi_neu", "bi_insert",
    "bi_edit", "bi_update", "bi_del", "bi_Logout", "bi_Login", "bi_Open",
    "bi_durchsuchen", "bi_save", "bi_saveas", "bi_Drucken", "bi_copy", "bi_paste",
    "bi_cut", "bi_Suchen", "bi_suchenw", "bi_replace", "bi_Help", "bi_Plugin",
    "bi_menu", "bi_close", "bi_setup", "bi_info", "bi_back", "bi_next",
    "bi_backfast", "bi_nextfast", "bi_select", "bi_ja", "bi_nein", "bi_ansprech",
    "bi_Telefon", "bi_Telefon_fehler", "bi_Telefon_Eingang", "bi_Telefon_Ausgang", "bi_telefon_away", "bi_Telefon_anrufen",
    "bi_Telefon_annehmen", "bi_Telefon_auflegen", "bi_Telefax", "bi_Telefax_fehler", "bi_Sms", "bi_Sms_fehler",
    "bi_SMS_Dienst", "bi_SMS_Dienst_fehler", "bi_SMS_Ausgang", "bi_SMS_Eingang", "bi_FAX_Dienst", "bi_mail",
    "bi_mail_fehler", "bi_www", "bi_Projekt", "bi_Wartung", "bi_Objekt", "bi_Werbung",
    "bi_Konkurrenz", "bi_Material", "bi_Montage", "bi_Stoerung", "bi_Reparatur", "bi_Vertrag",
    "bi_Aufgabe", "bi_Urlaub", "bi_Geburtstag", "bi_Krank", "bi_Abwesend", "bi_AZK",
    "bi_Geld", "bi_Geld2", "bi_Rohstoff", "bi_Star", "bi_Todo", "bi_Kalender",
    "bi_Brief", "bi_BriefSave", "bi_Muster", "bi_Vorlage", "bi_Anfrage", "bi_Angebot",
    "bi_Bestellung", "bi_lieferschein", "bi_Auftrag", "bi_Rechnung", "bi_RechnungTeil", "bi_RechnungSchluss",
    "bi_RechnungGutschrift", "bi_Mahnung", "bi_Mahnung1", "bi_Mahnung2", "bi_Mahnung3", "bi_serviceEinsatz",
    "bi_Serviceauftrag", "bi_Handy", "bi_Fuhrpark", "bi_Bank", "bi_Adresse", "bi_Kunde",
    "bi_Lieferant", "bi_Privat", "bi_Firma", "bi_Favorit", "bi_Zeit", "bi_Mitarbeiter",
    "bi_Kontakt", "bi_Felder", "bi_Archiv", "bi_Taschenrechner", "bi_Rabatt", "bi_Beleg",
    "bi_ebay", "bi_desktop", "bi_Inventar", "bi_Rechte", "bi_24h", "bi_etikett",
    "bi_statistik", "bi_stopuhr", "bi_import", "bi_export", "bi_todostatus", "bi_todostatus1",
    "bi_todostatus2", "bi_todostatus3", "bi_todostatus4", "bi_todostatus5", "bi_todostatus6", "bi_Auge",
    "bi_VNC", "bi_Reihenfolge", "bi_Sonne", "bi_Mond", "bi_Erde", "bi_Prioritaet",
    "bi_Prioritaet1", "bi_Prioritaet2", "bi_Prioritaet3", "bi_Prioritaet4", "bi_wahlwiederholung", "bi_PC",
    "bi_Monitor", "bi_Drucker", "bi_cpu", "bi_Maus", "bi_Tastatur", "bi_Schloss",
    "bi_Schluessel", "bi_pdf", "bi_Notiz", "bi_Notizprivat", "bi_gestiegen", "bi_neutral",
    "bi_gefallen", "bi_Start", "bi_Stop", "bi_Sound", "bi_Farbe", "bi_DropDown",
    "bi_Filter", "bi_gruppieren", "bi_klappauf", "bi_klappzu", "bi_Trenner", "bi_ZoomIn",
    "bi_ZoomOut", "bi_ZoomOrignal", "bi_ZoomWidth", "bi_ZoomHeight", "bi_ZoomFit", "bi_Raster",
    "bi_DruckGrenze", "bi_Server", "bi_Server_rot", "bi_Server_gelb", "bi_Server_gruen", "bi_Heizung",
    "bi_Kaelte", "bi_Lueftung", "bi_Software", "bi_linksklein", "bi_rechtsklein", "bi_hochklein",
    "bi_runterklein", "bi_Paket", "bi_Excel", "bi_Fensterminimieren", "bi_Fenstermaximieren", "bi_FensterHintereinander",
    "bi_FensterIcon", "bi_FormForm", "bi_FormSave", "bi_download", "bi_fett", "bi_kursiv",
    "bi_unterstrichen", "bi_durchgestrichen", "bi_TrueType", "bi_ListUnOrderd", "bi_ListOrderd", "bi_leftjustify",
    "bi_center", "bi_rightjustify", "bi_blockschrift", "bi_AlignTop", "bi_AlignCenter", "bi_AlignBottom",
    "bi_indent", "bi_outdent", "bi_BringToFront", "bi_BringToBack", "bi_colorfont", "bi_colorback",
    "bi_textsizeup", "bi_textsizedown", "bi_textsuper", "bi_textsub", "bi_textcontrol", "bi_table",
    "bi_table_splitcells", "bi_table_mergecells", "bi_table_column_add0", "bi_table_column_add1", "bi_table_column_del", "bi_table_row_add0",
    "bi_table_row_add1", "bi_table_row_del", "bi_BorderTop", "bi_BorderBottom", "bi_BorderLeft", "bi_BorderRight",
    "bi_BorderNone", "bi_width", "bi_height", "bi_image", "bi_undo", "bi_redo",
    "bi_Linie", "bi_Rechteck", "bi_Kreis", "bi_Wolke", "bi_Punkt", "bi_Text",
    "bi_Spiegeln", "bi_Drehen", "bi_scale", "bi_Pan", "bi_Mail_Eingang", "bi_Mail_Ausgang",
    "bi_Mail_Ordner", "bi_Papierkorb", "bi_Mailzeichen", "bi_Mailneu", "bi_Mailalt", "bi_MailneuHigh",
    "bi_MailHigh", "bi_MailneuLow", "bi_MailLow", "bi_Anlage", "bi_merge", "bi_Sorvelin",
    "bi_Energie", "bi_magnetic", "bi_bilderanzahl",};

// Cell of every value 0 .. 271; -1 = no cell.
constexpr std::array<int16_t, 272> kCells = {
    -1, -1, 0, 1, 2, 3, 4, 5, 6, 7,  // 0
    8, 10, 9, 11, 12, 16, 15, 17, 18, 19,  // 10
    20, 21, 23, 24, 25, 26, 27, 29, 30, -1,  // 20
    31, 32, 33, 34, 35, 36, 37, 38, 39, 13,  // 30
    14, 40, 42, 43, 46, 45, 47, 48, 49, 50,  // 40
    52, 53, 61, 62, 65, 66, 64, 63, 54, 67,  // 50
    68, 82, 88, 89, 91, 90, 93, 94, 94, 96,  // 60
    95, 124, 107, 97, 98, 99, 100, 101, 104, 105,  // 70
    -1, 152, 107, 108, 109, 110, 113, 117, 119, 118,  // 80
    120, 121, -1, 122, -1, -1, -1, 113, 114, 115,  // 90
    116, 123, 123, 55, 131, 132, 127, 125, 126, 127,  // 100
    127, 133, 134, 128, 135, 136, 137, 138, 139, -1,  // 110
    140, 173, 141, 142, 150, 148, 146, 147, 164, 165,  // 120
    157, 158, 159, 160, 161, 162, 163, 151, 196, 149,  // 130
    153, 154, 155, 167, 168, 169, 170, 171, 51, 174,  // 140
    175, 176, 177, 178, 179, 185, 186, 145, 111, 112,  // 150
    188, 190, 192, 194, 195, 180, 255, 200, 201, 202,  // 160
    203, 204, 206, 277, 278, 279, 275, 274, 276, 280,  // 170
    273, 181, 182, 183, 184, 207, 208, 209, 212, 213,  // 180
    214, 215, 216, 143, 144, 219, 220, 221, 218, 222,  // 190
    217, 83, 226, 227, 228, 229, 232, 245, 244, 235,  // 200
    236, 237, 238, 239, 240, 241, 242, 243, 251, 252,  // 210
    233, 234, 224, 225, 231, 230, 248, 257, 265, 264,  // 220
    261, 262, 263, 258, 259, 260, 270, 271, 268, 269,  // 230
    272, 266, 267, 249, 246, 247, 282, 283, 285, 286,  // 240
    281, 223, 295, 297, 298, 296, 71, 72, 73, 81,  // 250
    70, 74, 75, 76, 78, 77, 79, 80, 205, 318,  // 260
    210, 337,  // 270
};

// Lower-case name -> value, built once.
const std::unordered_map<AnsiString, int>& NameIndex() {
  // A function-local static, built on the first call. If two names lower-case alike, emplace keeps
  // the value of the earlier one.
  static const std::unordered_map<AnsiString, int> index = [] {
    std::unordered_map<AnsiString, int> m;
    for (int i = 0; i < kBildCount; ++i) m.emplace(AnsiLowerCase(kNames[i]), i);
    return m;
  }();
  return index;
}

// Splits "name+number" (already lower-cased); false when the name is unknown.
bool ParseBildText(const AnsiString& text, AnsiString& name, int& value, int64_t& number) {
  // The text is lower-cased here, so callers may pass any casing. Only the first '+' splits.
  AnsiString low = AnsiLowerCase(text);
  size_t plus = low.find('+');
  number = 0;
  name = low;
  if (plus != AnsiString::npos) {
    // Example: "bi_Ok+2" gives name "bi_ok" and number 2. Without '+' the number stays 0 and the
    // whole text is the name.
    number = StrToInt64Safe(low.substr(plus + 1), false);
    name = low.substr(0, plus);
  }
  auto it = NameIndex().find(name);
  // On failure `value` is left untouched, but `name` still holds the lower-cased name for the
  // report.
  if (it == NameIndex().end()) return false;
  value = it->second;
  return true;
}

void ReportUnknown(const AnsiString& name) {
  ShowInfoMessage(AnsiString("Bild \"" + name + "\" nicht gefunden"));
}

}  // namespace

AnsiString BildName(tbild b) {
  int v = static_cast<int>(b);
  // Negative or too large values give an empty string.
  if (v < 0 || v >= kBildCount) return AnsiString();
  return kNames[v];
}

tbild BildFromName(const AnsiString& text) {
  AnsiString name;
  int value = 0;
  int64_t number = 0;
  if (!ParseBildText(text, name, value, number)) {
    // An unknown non-empty name is reported. An empty text returns bi_none silently.
    if (!name.empty()) ReportUnknown(name);
    return bi_none;
  }
  // The number is added to the value. Example: "bi_ok+2" gives value 6 plus 2, which is 8, the
  // value named bi_retry.
  return static_cast<tbild>(value + static_cast<int>(number));
}

int BildNameToImageIndex(const AnsiString& text) {
  AnsiString name;
  int value = 0;
  int64_t number = 0;
  if (!ParseBildText(text, name, value, number)) {
    ReportUnknown(name);
    return -1;
  }
  // Unlike BildFromName, the number is added to the cell, not to the value.
  return BildToImageIndex(static_cast<tbild>(value), static_cast<int>(number));
}

int BildToImageIndex(tbild b, int offset) {
  int v = static_cast<int>(b);
  // Values outside the table count as having no cell (-1). The offset is then added to that -1.
  int cell = (v >= 0 && v < static_cast<int>(kCells.size())) ? kCells[static_cast<size_t>(v)] : -1;
  return cell + offset;
}
