#!/usr/bin/env python3
"""Writes the demo catalogue of the stand-in (resources/demo): synthetic titles
in Persian and English and generated posters and portraits.

Usage: tools/demo_assets/make_demo_catalogue.py [OUTPUT_DIR]
Needs ImageMagick's `convert`. Every title, name and picture is made up.
"""
import json
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "resources", "demo")
FONT = os.path.join(ROOT, "resources", "fonts", "Vazirmatn-Bold.ttf")
API_KEY = "dec0dedec0dedec0dedec0dedec0de00"


def write(path, value):
    full = os.path.join(OUT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        json.dump(value, f, ensure_ascii=False, indent=1)
        f.write("\n")


def image(name, args):
    full = os.path.join(OUT, "images", name)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    subprocess.run(["convert"] + args + ["-strip", "-quality", "82", full], check=True)


def poster(name, top, bottom, accent, caption):
    image(name, ["-size", "300x450", "gradient:%s-%s" % (top, bottom),
                 "-fill", accent, "-draw", "circle 150,170 150,95",
                 "-fill", "#00000060", "-draw", "polygon 0,450 120,260 190,330 300,210 300,450",
                 "-fill", "#ffffffd0", "-draw", "rectangle 24,372 276,376",
                 "-font", FONT, "-pointsize", "26", "-fill", "white", "-gravity", "south",
                 "-annotate", "+0+32", caption])


def portrait(name, background, skin, shirt):
    image(name, ["-size", "185x278", "xc:%s" % background,
                 "-fill", shirt, "-draw", "ellipse 92,278 80,70 180,360",
                 "-fill", skin, "-draw", "circle 92,110 92,62",
                 "-blur", "0x1"])


def cast_of(prefix, names, characters):
    cast = []
    for i, (name, character) in enumerate(zip(names, characters), 1):
        path = "/%s_cast%d.jpg" % (prefix, i)
        cast.append({"id": 90000 + i, "name": name, "character": character, "order": i - 1,
                     "profile_path": path})
    return cast


PALETTE = [("#2b3a67", "#f4d8cd", "#496a81"), ("#5c3d2e", "#e8c39e", "#b85c38"),
           ("#1f4e3d", "#f1d3b3", "#4f8a8b"), ("#3d2c5c", "#d9b99b", "#8e7dbe")]


def portraits(prefix, count):
    for i in range(1, count + 1):
        background, skin, shirt = PALETTE[(i - 1) % len(PALETTE)]
        portrait("%s_cast%d.jpg" % (prefix, i), background, skin, shirt)


def movie(tmdb_id, imdb_id, fa, en, credits, posters_fa, posters_en, backdrops=(), videos=(), collection=None):
    """fa/en: the details documents without the shared members."""
    base = {"id": tmdb_id, "imdb_id": imdb_id}
    fa_doc = dict(base, **fa)
    en_doc = dict(base, **en)
    if collection:
        en_doc["belongs_to_collection"] = {"id": collection[0], "name": collection[1]}
        fa_doc["belongs_to_collection"] = {"id": collection[0], "name": collection[2]}
    write("3/movie/%d.fa.json" % tmdb_id, fa_doc)
    write("3/movie/%d.en.json" % tmdb_id, en_doc)
    write("3/movie/%d/credits.fa.json" % tmdb_id, dict(id=tmdb_id, **credits))
    write("3/movie/%d/images.json" % tmdb_id, images_doc(tmdb_id, posters_fa, posters_en, backdrops))
    write("3/movie/%d/videos.en.json" % tmdb_id, {"id": tmdb_id, "results": [
        {"site": "YouTube", "key": key, "type": kind, "name": kind} for key, kind in videos]})
    write("3/movie/%d/external_ids.json" % tmdb_id, {"id": tmdb_id, "imdb_id": imdb_id})
    write("3/find/%s.json" % imdb_id, {"movie_results": [{"id": tmdb_id}], "tv_results": [],
                                       "person_results": [], "tv_episode_results": []})


def images_doc(tmdb_id, posters_fa, posters_en, backdrops):
    """One image list, each image tagged as TMDB tags it: the stand-in filters
    by language and include_image_language. A poster in both lists keeps fa;
    backdrops carry no language."""
    tagged = [(p, "fa") for p in posters_fa] + [(p, "en") for p in posters_en if p not in posters_fa]
    return {"id": tmdb_id,
            "posters": [{"file_path": p, "iso_639_1": tag} for p, tag in tagged],
            "backdrops": [{"file_path": p, "iso_639_1": None} for p in backdrops]}


def main():
    if os.path.isdir(OUT):
        for entry in ("3", "images"):
            shutil.rmtree(os.path.join(OUT, entry), ignore_errors=True)
    os.makedirs(OUT, exist_ok=True)
    write("standin.json", {"api_key": API_KEY})

    # A film.
    poster("lantern_fa.jpg", "#0d1b2a", "#e0a458", "#ffd166", "The Lantern Keeper")
    poster("lantern_en.jpg", "#1b263b", "#778da9", "#f4a261", "The Lantern Keeper")
    portraits("lantern", 5)
    movie(5001, "tt9000001",
          {"title": "نگهبان فانوس", "overview": "نگهبان پیر فانوس دریایی در شبی طوفانی پیامی از کشتی‌ای گم‌شده دریافت می‌کند و باید میان وظیفه و خانواده یکی را برگزیند."},
          {"title": "The Lantern Keeper", "overview": "On a stormy night an old lighthouse keeper receives a message from a lost ship.",
           "genres": [{"id": 18, "name": "Drama"}, {"id": 9648, "name": "Mystery"}],
           "release_date": "2021-10-14", "vote_average": 7.6, "vote_count": 1843, "runtime": 112,
           "budget": 12000000, "revenue": 38500000, "original_language": "en",
           "production_countries": [{"iso_3166_1": "GB", "name": "United Kingdom"}, {"iso_3166_1": "IE", "name": "Ireland"}],
           "production_companies": [{"id": 1, "name": "Greywater Films"}]},
          {"cast": cast_of("lantern", ["آرش نیک‌نام", "مریم صدری", "بهرام کاوه", "نگار آذر", "سینا راد"],
                           ["نگهبان", "دختر نگهبان", "ناخدا", "معلم", "ماهیگیر"]),
           "crew": [{"name": "لیلا فرزام", "job": "Director", "department": "Directing"},
                    {"name": "کامران یزدی", "job": "Screenplay", "department": "Writing"}]},
          ["/lantern_fa.jpg"], ["/lantern_en.jpg", "/lantern_fa.jpg"],
          videos=[("vdrLantern1", "Trailer")])

    # A series with seasons.
    poster("salt_fa.jpg", "#3a0ca3", "#f72585", "#4cc9f0", "Salt Roads")
    poster("salt_en.jpg", "#240046", "#ff9e00", "#ff6d00", "Salt Roads")
    portraits("salt", 4)
    write("3/find/tt9000002.json", {"movie_results": [], "tv_results": [{"id": 6001}], "tv_episode_results": []})
    write("3/tv/6001.fa.json", {"id": 6001, "name": "جاده‌های نمک", "number_of_seasons": 3,
                                "overview": "کاروانی از بازرگانان نمک در سه فصل از کویر تا دریا می‌رود و هر منزل رازی تازه از گذشتهٔ آنان را آشکار می‌کند."})
    write("3/tv/6001.en.json", {"id": 6001, "name": "Salt Roads", "number_of_seasons": 3,
                                "overview": "A caravan of salt traders crosses the desert to the sea.",
                                "genres": [{"id": 10759, "name": "Action & Adventure"}, {"id": 18, "name": "Drama"}],
                                "first_air_date": "2019-03-02", "vote_average": 8.2, "vote_count": 512,
                                "original_language": "fa", "production_countries": [{"name": "Iran"}, {"name": "Turkey"}],
                                "production_companies": [{"id": 2, "name": "Kavir Studio"}]})
    write("3/tv/6001/credits.fa.json", {"id": 6001,
                                        "cast": cast_of("salt", ["رضا تابان", "شیرین مهر", "داوود پارسا", "الهام نوری"],
                                                        ["کاروان‌سالار", "بانوی بازرگان", "راهنما", "طبیب"]),
                                        "crew": [{"name": "هومن شریف", "job": "Director"}]})
    write("3/tv/6001/images.json", images_doc(6001, ["/salt_fa.jpg"], ["/salt_en.jpg"], []))
    write("3/tv/6001/videos.en.json", {"id": 6001, "results": [{"site": "YouTube", "key": "vdrSaltRd01", "type": "Teaser"}]})

    # A collection of three films.
    trilogy = [
        (5011, "tt9000011", "ستارهٔ شمالی", "Northern Star", "2012-06-01", 7.1, "#03045e", "#90e0ef"),
        (5012, "tt9000012", "ستارهٔ شمالی: بازگشت", "Northern Star: Return", "2015-07-10", 6.8, "#10002b", "#c77dff"),
        (5013, "tt9000013", "ستارهٔ شمالی: آخرین سفر", "Northern Star: Last Voyage", "2018-12-21", 7.4, "#001219", "#ee9b00"),
    ]
    collection = (7001, "Northern Star Collection", "مجموعهٔ ستارهٔ شمالی")
    for tmdb_id, imdb_id, fa_title, en_title, date, rating, top, bottom in trilogy:
        name = "star%d" % (tmdb_id % 10)
        poster(name + ".jpg", top, bottom, "#ffffff", en_title.split(":")[-1].strip())
        portraits(name, 4)
        movie(tmdb_id, imdb_id,
              {"title": fa_title, "overview": "ماجرای خدمهٔ کشتی فضایی ستارهٔ شمالی در جست‌وجوی خانه‌ای تازه."},
              {"title": en_title, "overview": "The crew of the Northern Star searches for a new home.",
               "genres": [{"id": 878, "name": "Science Fiction"}, {"id": 12, "name": "Adventure"}],
               "release_date": date, "vote_average": rating, "vote_count": 900 + tmdb_id % 100, "runtime": 120 + tmdb_id % 10,
               "budget": 60000000, "revenue": 0, "original_language": "en",
               "production_countries": [{"name": "United States of America"}, {"name": "Canada"}],
               "production_companies": [{"id": 3, "name": "Polaris Pictures"}]},
              {"cast": cast_of(name, ["کیان مقدم", "ترانه وفا", "پویا سبحانی", "رویا کیانی"],
                               ["فرمانده", "خلبان", "مهندس", "پزشک"]),
               "crew": [{"name": "فرهاد نوروزی", "job": "Director"}]},
              [], ["/%s.jpg" % name], videos=[("vdrNorthSt1", "Trailer")], collection=collection)
    write("3/collection/7001.fa.json", {"id": 7001, "name": collection[2],
                                        "parts": [{"id": t[0], "title": t[2]} for t in trilogy]})
    write("3/collection/7001.en.json", {"id": 7001, "name": collection[1],
                                        "parts": [{"id": t[0], "title": t[3]} for t in trilogy]})

    # A title with no Persian data: the title and the overview come from the translate endpoint.
    poster("orchard_en.jpg", "#283618", "#dda15e", "#fefae0", "Quiet Orchard")
    portraits("orchard", 3)
    movie(5003, "tt9000003", {"title": "", "overview": ""},
          {"title": "Quiet Orchard", "overview": "Two sisters return to their late father's orchard and find his unfinished letters.",
           "genres": [{"id": 18, "name": "Drama"}, {"id": 10751, "name": "Family"}],
           "release_date": "2023-04-28", "vote_average": 6.9, "vote_count": 211, "runtime": 98,
           "budget": 0, "revenue": 0, "original_language": "fr", "production_countries": [{"name": "France"}],
           "production_companies": [{"id": 4, "name": "Verger Productions"}]},
          {"cast": cast_of("orchard", ["Claire Dumont", "Élise Marchand", "Luc Bernard"], ["Anne", "Marie", "Paul"]),
           "crew": [{"name": "Sophie Laurent", "job": "Director"}]},
          [], ["/orchard_en.jpg"])
    write("translate.json", {
        "Quiet Orchard": "باغ خاموش",
        "Two sisters return to their late father's orchard and find his unfinished letters.":
            "دو خواهر به باغ پدر درگذشته‌شان برمی‌گردند و نامه‌های ناتمام او را پیدا می‌کنند.",
    })

    # A title with no posters at all: the program's default poster stands in.
    portraits("paper", 2)
    movie(5004, "tt9000004",
          {"title": "بندر کاغذی", "overview": "کودکی در شهری بندری با قایق‌های کاغذی‌اش پیام می‌فرستد."},
          {"title": "Paper Harbor", "overview": "A child in a port town sends messages with paper boats.",
           "genres": [{"id": 16, "name": "Animation"}, {"id": 10751, "name": "Family"}],
           "release_date": "2020-08-07", "vote_average": 7.0, "vote_count": 97, "runtime": 84,
           "original_language": "ja", "production_countries": [{"name": "Japan"}],
           "production_companies": [{"id": 5, "name": "Origami Works"}]},
          {"cast": cast_of("paper", ["هانا کیمورا", "کنجی سانو"], ["میو", "پدربزرگ"]),
           "crew": [{"name": "یوکی تاناکا", "job": "Director"}]},
          [], [])

    with open(os.path.join(OUT, "links.txt"), "w", encoding="utf-8") as f:
        for imdb_id in ("tt9000001", "tt9000002", "tt9000011", "tt9000003", "tt9000004"):
            f.write("https://www.imdb.com/title/%s/\n" % imdb_id)


if __name__ == "__main__":
    main()
