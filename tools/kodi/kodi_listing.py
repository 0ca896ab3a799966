#!/usr/bin/env python3
"""Prints what Kodi's library answers hold, one title a line, for kodi_check.sh."""
import json
import sys


def result(answer, key):
    return (answer.get("result") or {}).get(key) or []


def art(item):
    kinds = sorted((item.get("art") or {}).keys())
    return ",".join(k for k in kinds if not k.startswith("cast.")) or "-"


def main(path):
    with open(path, encoding="utf-8") as listing:
        data = json.load(listing)
    movies = result(data["movies"], "movies")
    print(f"films: {len(movies)}")
    for m in movies:
        ids = ",".join(f"{k}={v}" for k, v in sorted((m.get("uniqueid") or {}).items()))
        print(f"  {m['title']} / {m['originaltitle']} ({m['year']}, {m['premiered']}) rating {m['rating']:.1f}"
              f" votes {m['votes']} runtime {m['runtime'] // 60} min ids [{ids}] set '{m['set']}'"
              f" art [{art(m)}] trailer {m['trailer'] or '-'}")
        print(f"    genres {m['genre']} countries {m['country']} studios {m['studio']}"
              f" directors {m['director']} writers {m['writer']}")
    sets = result(data["sets"], "sets")
    print(f"sets: {len(sets)}")
    for s in sets:
        print(f"  {s['title']} art [{art(s)}]")
    shows = result(data["tvshows"], "tvshows")
    print(f"series: {len(shows)}")
    for t in shows:
        ids = ",".join(f"{k}={v}" for k, v in sorted((t.get("uniqueid") or {}).items()))
        print(f"  {t['title']} / {t['originaltitle']} ({t['year']}, {t['premiered']}) ids [{ids}]"
              f" seasons {t['season']} episodes {t['episode']} art [{art(t)}]")
        print(f"    episode guide {t.get('episodeguide') or '-'} trailer {t.get('trailer') or '-'}")
    seasons = result(data["seasons"], "seasons")
    print(f"seasons: {len(seasons)}")
    for s in seasons:
        print(f"  {s['showtitle']} season {s['season']} '{s['title']}' episodes {s['episode']} art [{art(s)}]")
    episodes = result(data["episodes"], "episodes")
    print(f"episodes: {len(episodes)}")
    for e in episodes:
        print(f"  {e['showtitle']} S{e['season']:02d}E{e['episode']:02d} '{e['title']}'")


if __name__ == "__main__":
    main(sys.argv[1])
