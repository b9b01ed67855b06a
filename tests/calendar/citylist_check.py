#!/usr/bin/python3
"""Checks the city list the sun and moon window ships against what Debian ships.

citylist_check.py CITIES_CPP

Reads the list out of the source that the window compiles (the C string of kMondCityList),
and checks every row's GMT difference against tzdata: it must be the standard offset, under
the current rules, of a zone of the row's country near the place (zone.tab; country names
through iso-codes' German catalogue). Rows that the old list got wrong are named with their
zone, and Zhongshan must lie where Zhongshan is. Places carry their German names, the
capitals are in, and no place lies within a few km of another of its country.

Exit codes: 0 passed, 1 failed, 77 skipped (tzdata or iso-codes missing).
"""
import datetime
import gettext
import json
import math
import os
import re
import sys
import zoneinfo

SKIP = 77
ZONE_TAB = "/usr/share/zoneinfo/zone.tab"
ISO_JSON = "/usr/share/iso-codes/json/iso_3166-1.json"
ISO_DE = "/usr/share/locale/de/LC_MESSAGES/iso_3166-1.mo"
REACH_KM = 2500
# Countries without an ISO 3166-1 entry of that German name.
EXTRA = {"Kosovo": ("XK", ["Europe/Belgrade"]), "Südkorea": ("KR", None), "Nordkorea": ("KP", None)}

failures = []


def fail(text):
    failures.append(text)


def list_text(cpp):
    """The bytes of the C string kMondCityList, decoded as 1252."""
    src = open(cpp, encoding="utf-8").read()
    body = src[src.index("kMondCityList ="):]
    body = body[:body.index(";")]
    out = bytearray()
    for lit in re.findall(r'"((?:[^"\\]|\\.)*)"', body):
        i = 0
        while i < len(lit):
            c = lit[i]
            if c != "\\":
                out += c.encode("ascii")
                i += 1
                continue
            n = lit[i + 1]
            if n == "x":
                m = re.match(r"[0-9A-Fa-f]+", lit[i + 2:])
                out.append(int(m.group(0), 16))
                i += 2 + len(m.group(0))
            else:
                out += {"r": b"\r", "n": b"\n", '"': b'"', "\\": b"\\"}[n]
                i += 2
    return out.decode("cp1252")


def rows(text):
    """country, city, lat, lon, offset of each line up to the first empty one."""
    out = []
    for line in text.split("\r\n"):
        if not line.strip():
            break
        f = line.replace('"', "").split(",")
        lon = int(f[3]) + int(f[4]) / 60 + int(f[5]) / 3600
        lat = int(f[7]) + int(f[8]) / 60 + int(f[9]) / 3600
        out.append((f[0], f[2], -lat if f[10] == "S" else lat, -lon if f[6] == "W" else lon, float(f[11])))
    return out


def standard_offset(zone):
    tz = zoneinfo.ZoneInfo(zone)
    year = datetime.date.today().year
    return min(datetime.datetime(year, m, 15, 12, tzinfo=tz).utcoffset().total_seconds() / 3600 for m in (1, 7))


def zone_tab():
    def coordinate(t, digits):
        sign = -1 if t[0] == "-" else 1
        t = t[1:]
        return sign * (int(t[:digits]) + int(t[digits:digits + 2]) / 60 + int(t[digits + 2:] or 0) / 3600)
    out = {}
    for line in open(ZONE_TAB, encoding="utf-8"):
        if line.startswith("#") or not line.strip():
            continue
        cc, coord, zone = line.rstrip("\n").split("\t")[:3]
        i = 1
        while coord[i] not in "+-":
            i += 1
        for c in cc.split(","):
            out.setdefault(c, []).append((zone, coordinate(coord[:i], 2), coordinate(coord[i:], 3)))
    return out


def km(lat1, lon1, lat2, lon2):
    a, b, c, d = map(math.radians, (lat1, lon1, lat2, lon2))
    x = math.sin(a) * math.sin(c) + math.cos(a) * math.cos(c) * math.cos(b - d)
    return 6371.0 * math.acos(max(-1.0, min(1.0, x)))


def country_codes():
    de = gettext.GNUTranslations(open(ISO_DE, "rb"))
    names = {}
    for c in json.load(open(ISO_JSON, encoding="utf-8"))["3166-1"]:
        names[de.gettext(c["name"]).split(",")[0].strip()] = c["alpha_2"]
    return names


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    for path in (ZONE_TAB, ISO_JSON, ISO_DE):
        if not os.path.exists(path):
            print("skipped: %s missing" % path)
            return SKIP
    places = rows(list_text(sys.argv[1]))
    zones = zone_tab()
    codes = country_codes()
    by_name = {(p[0], p[1]): p for p in places}

    # Every row: the offset of a zone of its country near it.
    for country, city, lat, lon, offset in places:
        if country in EXTRA and EXTRA[country][1]:
            near = {standard_offset(z) for z in EXTRA[country][1]}
        else:
            cc = EXTRA[country][0] if country in EXTRA else codes.get(country)
            if cc is None or cc not in zones:
                fail("%s - %s: country without zones" % (country, city))
                continue
            near = {standard_offset(z) for z, zl, zo in zones[cc] if km(lat, lon, zl, zo) <= REACH_KM}
        if offset not in near:
            fail("%s - %s: %+g, the zones near it have %s" % (country, city, offset, sorted(near)))

    # The rows the old list had stale, each with its zone.
    named = [("Jordanien", "Amman", "Asia/Amman"), ("Jordanien", "Zarqa", "Asia/Amman"),
             ("Syrien", "Aleppo", "Asia/Damascus"), ("Syrien", "Damaskus", "Asia/Damascus"),
             ("Syrien", "Homs", "Asia/Damascus"), ("Kasachstan", "Almaty", "Asia/Almaty"),
             ("Kasachstan", "Karagandy", "Asia/Almaty"), ("Grönland", "Nuuk", "America/Nuuk"),
             ("Mexiko", "Chihuahua", "America/Chihuahua"), ("Mexiko", "Juárez", "America/Ciudad_Juarez"),
             ("Paraguay", "Asunción", "America/Asuncion"), ("Paraguay", "Ciudad del Este", "America/Asuncion"),
             ("China", "Zhanjiang", "Asia/Shanghai"), ("China", "Zhongshan", "Asia/Shanghai")]
    for country, city, zone in named:
        p = by_name.get((country, city))
        if p is None:
            fail("%s - %s missing" % (country, city))
        elif p[4] != standard_offset(zone):
            fail("%s - %s: %+g instead of %+g (%s)" % (country, city, p[4], standard_offset(zone), zone))

    # Zhongshan lies at 22.52 N 113.38 E, not beside Zhanjiang.
    z, j = by_name.get(("China", "Zhongshan")), by_name.get(("China", "Zhanjiang"))
    if z and j:
        if km(z[2], z[3], 22.52306, 113.37912) > 10 or km(z[2], z[3], j[2], j[3]) < 100:
            fail("China - Zhongshan at %.4f %.4f" % (z[2], z[3]))

    # German names, not the English ones.
    german = [("Italien", "Rom", "Rome"), ("Tschechien", "Prag", "Prague"), ("Polen", "Warschau", "Warsaw"),
              ("Dänemark", "Kopenhagen", "Copenhagen"), ("Belgien", "Brüssel", "Brussels"),
              ("Portugal", "Lissabon", "Lisbon"), ("Griechenland", "Athen", "Athens"),
              ("Rumänien", "Bukarest", "Bucharest"), ("Serbien", "Belgrad", "Belgrade"),
              ("Russische Föderation", "Moskau", "Moscow"),
              ("Russische Föderation", "Sankt Petersburg", "Saint Petersburg"), ("Ukraine", "Kiew", "Kyiv"),
              ("Ägypten", "Kairo", "Cairo"), ("Algerien", "Algier", "Algiers"), ("Irak", "Bagdad", "Baghdad"),
              ("Iran", "Teheran", "Tehran"), ("Saudi-Arabien", "Riad", "Riyadh"), ("Saudi-Arabien", "Mekka", "Mecca"),
              ("China", "Peking", "Beijing"), ("Mexiko", "Mexiko-Stadt", "Mexico City"),
              ("Guatemala", "Guatemala-Stadt", "Guatemala City"),
              ("Heiliger Stuhl (Staat Vatikanstadt)", "Vatikanstadt", "Vatican City"),
              ("Südafrika", "Kapstadt", "Cape Town"), ("Luxemburg", "Luxemburg", "Luxembourg"),
              ("Italien", "Mailand", "Milan"), ("Italien", "Neapel", "Naples"), ("Italien", "Genua", "Genoa"),
              ("Marokko", "Tanger", "Tangier"), ("Zypern", "Nikosia", "Nicosia"), ("Schweiz", "Genf", "Genève"),
              ("Russische Föderation", "Jekaterinburg", "Yekaterinburg"),
              ("Russische Föderation", "Nowosibirsk", "Novosibirsk"), ("Russische Föderation", "Kasan", "Kazan"),
              ("Russische Föderation", "Wladiwostok", "Vladivostok"),
              ("Russische Föderation", "Nischni Nowgorod", "Nizhniy Novgorod"),
              ("Russische Föderation", "Rostow am Don", "Rostov-na-Donu"), ("Ukraine", "Donezk", "Donetsk"),
              ("Ukraine", "Saporischschja", "Zaporizhia"), ("Belarus", "Homel", "Homyel'"),
              ("Hongkong", "Hongkong", "Hong Kong"), ("Libanon", "Tripolis", "Tripoli"),
              ("Libyen", "Bengasi", "Benghazi"), ("Indien", "Neu-Delhi", "New Delhi"), ("Taiwan", "Taipeh", "Taipei"),
              ("Iran", "Täbris", "Tabriz"), ("Irak", "Mossul", "Mosul"), ("Marokko", "Marrakesch", "Marrakesh"),
              ("Polen", "Breslau", "Wroclaw"), ("Schweiz", "Neuenburg", "Neuchâtel"),
              ("Spanien", "Saragossa", "Zaragoza"), ("Myanmar", "Rangun", "Yangon"),
              ("Pakistan", "Karatschi", "Karachi")]
    for country, name, other in german:
        if (country, name) not in by_name:
            fail("%s - %s missing" % (country, name))
        if (country, other) in by_name:
            fail("%s - %s under its foreign name" % (country, other))

    # Capitals the old selection left out.
    for country, name in [("Australien", "Canberra"), ("Kuwait", "Kuwait-Stadt"), ("Kasachstan", "Astana"),
                          ("Malta", "Valletta"), ("Trinidad und Tobago", "Port of Spain"), ("Gambia", "Banjul"),
                          ("Tansania", "Dodoma"), ("Belize", "Belmopan"), ("Türkei", "Ankara"),
                          ("Marshallinseln", "Majuro"), ("Iran", "Teheran"), ("Vereinigte Staaten", "Washington D.C.")]:
        if (country, name) not in by_name:
            fail("capital %s - %s missing" % (country, name))

    # Districts and artefacts are out, and no place lies within a few km of another.
    for country, name in [("Marshallinseln", "RMI Capitol"), ("Türkei", "Çankaya"), ("Iran", "Pasragad Branch"),
                          ("Vereinigte Staaten", "Brooklyn"), ("Vereinigte Staaten", "Manhattan"),
                          ("Vereinigte Staaten", "Queens"), ("Vereinigte Staaten", "The Bronx"),
                          ("Mexiko", "Iztapalapa"), ("Mexiko", "Coyoacán"), ("Türkei", "Üsküdar"),
                          ("Philippinen", "Makati City"), ("Côte d'Ivoire", "Abobo"), ("Brasilien", "Jaboatão")]:
        if (country, name) in by_name:
            fail("district %s - %s listed" % (country, name))
    by_country = {}
    for p in places:
        by_country.setdefault(p[0], []).append(p)
    for country, ps in by_country.items():
        for i, a in enumerate(ps):
            for b in ps[i + 1:]:
                if km(a[2], a[3], b[2], b[3]) < 4.9:  # 5 km less the rounding to seconds
                    fail("%s - %s lies %.1f km from %s" % (country, a[1], km(a[2], a[3], b[2], b[3]), b[1]))

    for f in failures:
        print("FAIL " + f)
    print("%d places, %d failures" % (len(places), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
