#!/usr/bin/env python3
"""Writes the configuration program's two time-zone tables.

    make_time_zones.py OUTPUT_FOLDER

zones.bin: one record per recorder time zone (74, index = the recorders'
zone number) of 212 bytes: u32 index, i32 offset from UTC in seconds, a
zero-padded 204-byte name. groups.bin: one record per distinct offset
(33) of 308 bytes, its name the names of that offset's zones joined with
"/" (cut to 299 bytes). All little-endian.
"""
import os
import struct
import sys

# (minutes east of UTC, place names) by zone number; the offsets are the
# recorders' zone table (moravel/windows/TimeZone.cpp, g_ZoneBias).
ZONES = [
    (-720, "Baker Island, Howland Island"),
    (-660, "Midway Island, Samoa"),
    (-600, "Hawaii"),
    (-540, "Alaska"),
    (-480, "Pacific Time (US & Canada), Tijuana"),
    (-420, "Arizona"),
    (-420, "Mountain Time (US & Canada)"),
    (-360, "Central America"),
    (-360, "Central Time (US & Canada)"),
    (-360, "Mexico City"),
    (-360, "Saskatchewan"),
    (-300, "Bogota, Lima, Quito"),
    (-300, "Eastern Time (US & Canada)"),
    (-300, "Indiana (East)"),
    (-240, "Atlantic Time (Canada)"),
    (-240, "Caracas, La Paz"),
    (-240, "Santiago"),
    (-210, "Newfoundland"),
    (-180, "Brasilia"),
    (-180, "Buenos Aires, Georgetown"),
    (-180, "Greenland"),
    (-120, "Mid-Atlantic"),
    (-60, "Azores"),
    (-60, "Cape Verde Islands"),
    (0, "Casablanca, Monrovia"),
    (0, "Dublin, Edinburgh, Lisbon, London"),
    (60, "Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna"),
    (60, "Belgrade, Bratislava, Budapest, Ljubljana, Prague"),
    (60, "Brussels, Copenhagen, Madrid, Paris"),
    (60, "Sarajevo, Skopje, Warsaw, Zagreb"),
    (60, "West Central Africa"),
    (120, "Athens, Istanbul, Minsk"),
    (120, "Bucharest"),
    (120, "Cairo"),
    (120, "Harare, Pretoria"),
    (120, "Helsinki, Kyiv, Riga, Sofia, Tallinn, Vilnius"),
    (120, "Jerusalem"),
    (180, "Baghdad"),
    (180, "Kuwait, Riyadh"),
    (180, "Moscow, St. Petersburg, Volgograd"),
    (180, "Nairobi"),
    (210, "Tehran"),
    (240, "Abu Dhabi, Muscat"),
    (240, "Baku, Tbilisi, Yerevan"),
    (270, "Kabul"),
    (300, "Ekaterinburg"),
    (300, "Islamabad, Karachi, Tashkent"),
    (330, "Chennai, Kolkata, Mumbai, New Delhi"),
    (345, "Kathmandu"),
    (360, "Almaty, Novosibirsk"),
    (360, "Astana, Dhaka"),
    (360, "Sri Jayawardenepura"),
    (390, "Yangon"),
    (420, "Bangkok, Hanoi, Jakarta"),
    (420, "Krasnoyarsk"),
    (480, "Beijing, Chongqing, Hong Kong, Urumqi"),
    (480, "Irkutsk, Ulaanbaatar"),
    (480, "Kuala Lumpur, Singapore"),
    (480, "Perth"),
    (480, "Taipei"),
    (540, "Osaka, Sapporo, Tokyo"),
    (540, "Seoul"),
    (540, "Yakutsk"),
    (570, "Adelaide"),
    (570, "Darwin"),
    (600, "Brisbane"),
    (600, "Canberra, Melbourne, Sydney"),
    (600, "Guam, Port Moresby"),
    (600, "Hobart"),
    (600, "Vladivostok"),
    (660, "Magadan, Solomon Islands, New Caledonia"),
    (720, "Auckland, Wellington"),
    (720, "Fiji, Kamchatka, Marshall Islands"),
    (780, "Nuku'alofa"),
]

ZONE_NAME_SIZE = 204
GROUP_NAME_SIZE = 300


def gmt_label(minutes):
    sign = "-" if minutes < 0 else "+"
    m = abs(minutes)
    return "(GMT%s%02d:%02d)" % (sign, m // 60, m % 60)


def record(index, minutes, name, size):
    data = name.encode("ascii")[: size - 1]
    return struct.pack("<Ii", index, minutes * 60) + data + b"\0" * (size - len(data))


def main():
    if len(sys.argv) != 2 or len(ZONES) != 74:
        sys.exit("usage: make_time_zones.py OUTPUT_FOLDER")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    zones = b"".join(
        record(i, minutes, gmt_label(minutes) + " " + name, ZONE_NAME_SIZE) for i, (minutes, name) in enumerate(ZONES)
    )
    offsets = []
    for minutes, _ in ZONES:
        if minutes not in offsets:
            offsets.append(minutes)
    groups = b"".join(
        record(i, minutes, gmt_label(minutes) + " " + "/".join(n for m, n in ZONES if m == minutes), GROUP_NAME_SIZE)
        for i, minutes in enumerate(offsets)
    )
    assert len(zones) == 15688 and len(groups) == 10164, (len(zones), len(groups))
    for name, data in (("zones.bin", zones), ("groups.bin", groups)):
        path = os.path.join(out, name)
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
