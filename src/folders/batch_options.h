#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "common/json_io.h"
#include "imaging/image_fetch.h"

namespace vidorel::folders {

// What the main window's inputs and switches hold when the build button is pressed.
struct BatchOptions {
  std::vector<std::string> links;  // one per link row, in row order
  std::string save_path;
  bool dub = false;         // "dub" when on, "sub" otherwise
  bool collection = false;  // pull in the other films of a collection
  bool use_custom_name = false;
  std::string custom_title;
  bool make_icon = true;
  bool trailer = true;
  bool farsi_title = true;
  bool nfo = true;         // movie.nfo / tvshow.nfo / season.nfo for media servers
  std::string direct_url;  // direct-download link, may be empty
  std::optional<std::filesystem::path> custom_poster_path;
  // Called once at the end of a run with the main title of the last link that got
  // as far as its title list; the programs record the "movie_saved" usage event.
  std::function<void(const Json& title_record, const std::string& imdb_id)> movie_saved;
  // Where this run's poster, season-poster and second-poster fetches go;
  // options are made anew for each run, so each run starts direct.
  std::shared_ptr<imaging::ImageRoute> image_route = std::make_shared<imaging::ImageRoute>();
  // Looks up the next links, fetches a title's images together and fills a
  // title folder while the next title is prepared; off, the run takes one
  // step at a time (same folders and lines).
  bool look_ahead = true;
  // Asked to stop: no further link is begun and the look-ahead is dropped.
  std::stop_token stop;
};

}  // namespace vidorel::folders
