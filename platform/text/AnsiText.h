#pragma once
// 8-bit text (Windows-1252 bytes) and wide text (UTF-16), the conversions between them and
// UTF-8, and the Windows case rules for 1252. The only place where UTF-8 appears.
#include <cstdint>
#include <string>

using AnsiString = std::string;     // Windows-1252 bytes
using WideString = std::u16string;  // UTF-16
using WideChar = char16_t;

// 1252 <-> UTF-16. Every byte maps (the five unassigned ones to U+0081, U+008D, U+008F,
// U+0090, U+009D); UTF-16 characters without a 1252 byte become "?".
WideChar AnsiCharToWide(unsigned char c);
char WideCharToAnsi(WideChar c);  // '?' when unmapped
WideString AnsiToWide(const AnsiString& s);
AnsiString WideToAnsi(const WideString& s);

// UTF-8 <-> UTF-16 with a reversible escape: bytes that are not valid UTF-8 become lone
// surrogates U+DC80..U+DCFF and go back to the same bytes.
WideString Utf8ToWide(const std::string& s);
std::string WideToUtf8(const WideString& s);
// 1252 <-> UTF-8 through UTF-16.
std::string AnsiToUtf8(const AnsiString& s);
AnsiString Utf8ToAnsi(const std::string& s);

// The bytes of a text file another editor may have saved, as 1252: after a UTF-16 mark (either
// byte order) the UTF-16 text; else sequence by sequence, each valid UTF-8 sequence of a character
// that 1252 has becomes its byte (a 1252 file with a name added by an editor that writes UTF-8
// reads whole), and every other byte stays as it is, so a 1252 "ß…" (DF 85, the UTF-8 form of a
// character 1252 lacks) keeps its bytes. A UTF-8 mark is dropped; characters of a UTF-16 text
// without a 1252 byte become "?".
AnsiString TextFileToAnsi(std::string bytes);

// A whole text as 1252 when it is UTF-8: true when the bytes (after a UTF-8 mark, which is
// dropped) are valid UTF-8 and hold a multi-byte sequence, or are the mark alone; then out holds
// the 1252 text ("?" for characters without a 1252 byte). With cut, a sequence left incomplete
// at the very end (a text read only in part) is dropped. False leaves out empty.
bool Utf8TextToAnsi(const std::string& bytes, AnsiString& out, bool cut = false);

// Case rules of Windows for 1252 (a-z, accented letters, š/Š, œ/Œ, ž/Ž, ÿ/Ÿ; ß and µ stay).
char AnsiUpperChar(char c);
char AnsiLowerChar(char c);
AnsiString AnsiUpperCase(const AnsiString& s);
AnsiString AnsiLowerCase(const AnsiString& s);
// ASCII only.
AnsiString UpperCase(const AnsiString& s);
AnsiString LowerCase(const AnsiString& s);
// Unicode simple case mapping (BMP) for wide text.
WideChar WideUpperChar(WideChar c);
WideChar WideLowerChar(WideChar c);
WideString WideUpperCase(const WideString& s);
WideString WideLowerCase(const WideString& s);

// Case-blind comparison through the 1252 upper-case table (<0, 0, >0).
int AnsiCompareText(const AnsiString& a, const AnsiString& b);
bool AnsiSameText(const AnsiString& a, const AnsiString& b);
int AnsiCompareStr(const AnsiString& a, const AnsiString& b);
int WideCompareText(const WideString& a, const WideString& b);
bool WideSameText(const WideString& a, const WideString& b);

// Trim removes characters <= ' ' at both ends (8-bit) or <= U+0020 (wide).
AnsiString Trim(const AnsiString& s);
AnsiString TrimLeft(const AnsiString& s);
AnsiString TrimRight(const AnsiString& s);
WideString Trim(const WideString& s);
WideString TrimLeft(const WideString& s);
WideString TrimRight(const WideString& s);

// Literal helper: wide text from a UTF-8 literal, W("Größe").
inline WideString W(const char* utf8) { return Utf8ToWide(utf8); }
// 1252 text from a UTF-8 literal, A("Größe") gives the 1252 bytes.
inline AnsiString A(const char* utf8) { return Utf8ToAnsi(utf8); }
