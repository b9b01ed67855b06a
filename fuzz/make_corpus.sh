#!/usr/bin/env bash
# Makes the seed corpus of the fuzz harnesses (run at development time; the seeds are kept in
# fuzz/corpus). Needs a build with the fuzz_make_seeds program and Debian's zip and arj.
#   fuzz/make_corpus.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
c=fuzz/corpus
mkdir -p $c/{archive_lines,zip_walk,arj_walk,lzh_block,ini_file,language_file,print_job,list_items,date_number,registry_drives}
"$build/fuzz/fuzz_make_seeds" "$c"

tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/src/FOTOS/Urlaub 2020" "$tmp/src/TEXTE"
printf 'Hallo Welt\n' > "$tmp/src/TEXTE/LIESMICH.TXT"
head -c 5000 /dev/zero > "$tmp/src/FOTOS/Urlaub 2020/bild1.jpg"
printf 'kurz' > "$tmp/src/FOTOS/Gr\xc3\xb6\xc3\x9fe.txt"
(cd "$tmp/src" && zip -qr "$tmp/plain.zip" . && zip -q0r "$tmp/stored.zip" TEXTE \
   && printf 'x' | zip -q "$tmp/stream.zip" - \
   && zip -qr -Z bzip2 "$tmp/bzip.zip" FOTOS)
cp "$tmp"/{plain,stored,stream,bzip}.zip $c/zip_walk/
(cd "$tmp/src" && arj a -r -y "$tmp/plain.arj" '*' >/dev/null \
   && arj a -y -m0 "$tmp/stored.arj" TEXTE/LIESMICH.TXT >/dev/null)
cp "$tmp"/{plain,stored}.arj $c/arj_walk/

crlf() { sed 's/$/\r/'; }
crlf > $c/archive_lines/current.plr <<'T'
PLR-Datei erstellt mit Pelorin http://example.org
Source:D:\|Changed:45000|Label:URLAUB|Serial:1A2B-3C4D|Size:123456|Free:0
\
<Verz>        24.03.2003 09:05 FOTOS
         4711 24.03.2003 09:05 LIESMICH.TXT
\FOTOS\
<Verz>        24.03.2003 09:05 Urlaub 2020
         5000 01.01.2020 12:00 BILD1.JPG
\FOTOS\BILD1.JPG\
         1234 01.01.2020 12:00 INNEN\DATEI.TXT
+\FOTOS\BILD1.JPG
 Erste Zeile der Beschreibung
 zweite | Zeile mit 360°Ansicht
-PLR-Ende http://example.org
T
crlf > $c/archive_lines/old.plr <<'T'
Daten von Pelorin

Verz C:\X
==
            1  24.03.03 09:05 A
           22  24.03.03 09:06 B.TXT
T
printf 'PLR-Datei\n\\\n' > $c/archive_lines/minimal_lf.plr

crlf > $c/ini_file/plain.ini <<'T'
[Fenster]
VonOben=10
Links=$10
Breite=0x10
[Archive]
Anzahl=99999999999999999999
A1=Urlaub#Fotos
Memo=erste\xFEzweite

[Fenster]
Doppelt=1
T

python3 - "$c/language_file" <<'PY'
import struct, sys
d = sys.argv[1]
def s(t): b = t.encode('cp1252'); return struct.pack('<H', len(b)) + b
def w(t): b = t.encode('utf-16-le'); return struct.pack('<H', len(b) // 2) + b
def entry(text, tr, marker=2008):
    return s('tmainform') + s('button1') + s('') + s(text) + w(tr) + struct.pack('<H', marker)
open(d + '/two.dat', 'wb').write(s('ZUL') + s('Ver1') + s('2') + entry('Datei', 'File') +
                                 entry('Größe %a von %b|x|y', 'Size € %b %a'))
open(d + '/bad_marker.dat', 'wb').write(s('ZUL') + s('Ver1') + s('3') + entry('c', 'C') + entry('d', 'D', 2009))
PY

crlf > $c/print_job/listing.txt <<'T'
°KS1_0_Pelorin||Archivliste
°KS1_1_-
°ÜÜberschrift der Liste
°XC3
°T1,40,20,*
Name|Größe|Datum
BILD1.JPG|5000|01.01.2020
°°Literal und 360°°Ansicht
°XB
Text im Block
°XB-
°Q1
quer
°Q0
°Dc1,Verteilung,1,1
1|2
3|4

°Vobjekt
1|2

°GNbild,B100%
°A300x1000|a	b
°Q
T
iconv -f utf-8 -t cp1252 $c/print_job/listing.txt > $c/print_job/listing.1252 && rm $c/print_job/listing.txt
iconv -f utf-8 -t cp1252 $c/archive_lines/current.plr > $c/archive_lines/current.1252.plr && mv $c/archive_lines/current.1252.plr $c/archive_lines/current.plr

printf '24.03.2003 09:05\0dd.mm.yyyy hh:nn' > $c/date_number/date_format
printf '01.01.70000 0:' > $c/date_number/huge_year
printf '1.234.567,89' > $c/date_number/number
printf '1e20' > $c/date_number/exponent

cat > $c/registry_drives/drives.ini <<'T'
[Host]
Mounts=0
[Q]
Path=/tmp
Type=cdrom
Label=URLAUB
Serial=1A2B3C4D
Size=650000000
Ready=1
T
echo "seeds written to $c"
