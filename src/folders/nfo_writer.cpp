/*
 * Turns a title record into the XML that media servers read and puts it on disk. title_nfo_xml()
 * and season_nfo_xml() each open a Document, fill it through the small element writers and call
 * finish() once, which closes the root and returns UTF-8 text. A Document starts with the
 * NFO_GENERATOR comment, and write_nfo() looks for exactly that comment before it replaces a file,
 * so the two must stay in step. Values from the record's raw JSON are checked for their type
 * before use, since a field may be absent or of another kind.
 */
#include "folders/nfo_writer.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <QXmlStreamWriter>
#include <algorithm>
#include <system_error>

#include "common/atomic_file.h"
#include "common/file_names.h"
#include "common/json_io.h"
#include "common/text.h"
#include "folders/folder_contents.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;
using metadata::TitleRecord;

// Kodi lists cast members in order; a long TMDB cast is cut here.
constexpr std::size_t MAX_ACTORS = 20;
constexpr std::size_t MAX_PLOT_BYTES = 64 * 1024;

QString qt(std::string_view text) {
  // The length is passed along because a string_view need not end in a null character.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void text_element(QXmlStreamWriter& xml, const char* name, std::string_view value) {
  xml.writeTextElement(QLatin1String(name), qt(value));
}

class Document {
 public:
  // Written into a string: a writer on a byte array makes a QBuffer, a
  // QObject, on the fill thread, which Qt's plugin teardown at exit tripped on.
  explicit Document(const char* root) : xml_(&text_) {
    xml_.setAutoFormatting(true);
    xml_.setAutoFormattingIndent(2);
    xml_.writeStartDocument(QStringLiteral("1.0"), true);
    // The writer puts no spaces around the text, which is the form write_nfo() searches for.
    xml_.writeComment(qt(NFO_GENERATOR));
    xml_.writeStartElement(QLatin1String(root));
  }
  QXmlStreamWriter& xml() { return xml_; }
  std::string finish() {
    // Closes the element opened last, which is the root only if the element writers have closed
    // their own.
    xml_.writeEndElement();
    xml_.writeEndDocument();
    // A writer on a string leaves the encoding out of the declaration.
    static const QString declaration = QStringLiteral("<?xml version=\"1.0\"");
    // XML wants the encoding after the version and before standalone, so it is inserted right
    // behind the version instead of at the end of the declaration.
    if (text_.startsWith(declaration))
      text_.insert(declaration.size(), QStringLiteral(" encoding=\"UTF-8\""));
    return text_.toStdString();
  }

 private:
  // text_ has to stay ahead of xml_: members are built in this order and destroyed in reverse, so
  // the string exists for as long as the writer that points to it.
  QString text_;
  QXmlStreamWriter xml_;
};

void write_titles(QXmlStreamWriter& xml, const TitleRecord& record) {
  text_element(xml, "title", record.title_fa());
  text_element(xml, "originaltitle", record.title_en());
}

void write_actors(QXmlStreamWriter& xml, const TitleRecord& record) {
  const Json& credits = record.credits_data();
  const auto cast = credits.find("cast");
  std::size_t order = 0;
  if (cast != credits.end() && cast->is_array()) {
    for (const auto& member : *cast) {
      // order counts the actors written, not the entries read, so skipped entries use up no place.
      // A cast whose second member has no name gives the first and third the orders 0 and 1.
      if (order == MAX_ACTORS) break;
      // find() on a JSON value that is no object returns end(), so it may run before the
      // is_object() check; the iterator is read only after both checks.
      const auto name = member.find("name");
      if (!member.is_object() || name == member.end() || !name->is_string()) continue;
      xml.writeStartElement(QStringLiteral("actor"));
      text_element(xml, "name", name->get<std::string>());
      const auto role = member.find("character");
      if (role != member.end() && role->is_string() && !role->get<std::string>().empty())
        text_element(xml, "role", role->get<std::string>());
      text_element(xml, "order", std::to_string(order++));
      xml.writeEndElement();
    }
  }
  // The fallback also runs when a cast list is there but none of its entries has a usable name.
  if (order > 0) return;
  // No credits kept: the names the record shows.
  for (const auto& name : metadata::split_joined_names(record.actors())) {
    xml.writeStartElement(QStringLiteral("actor"));
    text_element(xml, "name", name);
    text_element(xml, "order", std::to_string(order++));
    xml.writeEndElement();
  }
}

void unique_id(QXmlStreamWriter& xml, const char* type, const QString& value, bool by_default) {
  xml.writeStartElement(QStringLiteral("uniqueid"));
  xml.writeAttribute(QStringLiteral("type"), QLatin1String(type));
  if (by_default) xml.writeAttribute(QStringLiteral("default"), QStringLiteral("true"));
  xml.writeCharacters(value);
  xml.writeEndElement();
}

// Kodi 20 asks its scrapers for a series' episodes with these ids; without
// the element it finds no episode at all.
void episode_guide(QXmlStreamWriter& xml, std::optional<std::int64_t> tmdb, std::string_view imdb_id) {
  std::string ids;
  // The first key opens the brace and later ones put a comma before themselves; the closing brace
  // is added at the end. For tmdb 42 and imdb tt0000042 the text is
  // {"tmdb":"42","imdb":"tt0000042"}. With neither id the element is left out.
  const auto add = [&ids](const char* key, std::string_view value) {
    ids += (ids.empty() ? "{\"" : ",\"") + std::string(key) + "\":" + common::quote_json_string(value, false);
  };
  if (tmdb) add("tmdb", std::to_string(*tmdb));
  if (!imdb_id.empty()) add("imdb", imdb_id);
  if (ids.empty()) return;
  text_element(xml, "episodeguide", ids + "}");
}

void write_ids(QXmlStreamWriter& xml, const TitleRecord& record, std::string_view imdb_id) {
  const auto tmdb = record.tmdb_id();
  // At most one id is marked as default: the IMDb id when there is one, otherwise the TMDB id.
  if (!imdb_id.empty()) unique_id(xml, "imdb", qt(imdb_id), true);
  if (tmdb) unique_id(xml, "tmdb", QString::number(*tmdb), imdb_id.empty());
  if (record.is_series()) episode_guide(xml, tmdb, imdb_id);
}

void write_facts(QXmlStreamWriter& xml, const TitleRecord& record) {
  const auto year = record.release_year();
  // A year text that is not four bytes long, such as an empty one, is left out.
  if (year.size() == 4) text_element(xml, "year", year);
  // Kodi takes a series' year from this alone.
  if (const auto date = record.release_date(); !date.empty()) text_element(xml, "premiered", date);
  if (record.rating() > 0) text_element(xml, "rating", record.rating_text());
  // Votes and runtime come as JSON values, so the integer check must precede get(); null, text,
  // zero and negative numbers write no element.
  if (const auto votes = record.vote_count(); votes.is_number_integer() && votes.get<std::int64_t>() > 0)
    text_element(xml, "votes", std::to_string(votes.get<std::int64_t>()));
  if (const auto runtime = record.runtime(); runtime.is_number_integer() && runtime.get<std::int64_t>() > 0)
    text_element(xml, "runtime", std::to_string(runtime.get<std::int64_t>()));
  // A plot of exactly 65,536 bytes passes whole. One byte more and it is cut to at most that size
  // and given an ellipsis, which adds three bytes in UTF-8. The record's placeholder for a missing
  // overview writes no plot at all.
  const auto plot = record.overview();
  // A media server shows a few paragraphs; a hostile overview of megabytes
  // is cut, between whole characters, rather than copied into every NFO.
  if (plot != metadata::NO_OVERVIEW_TEXT)
    text_element(xml, "plot",
                 plot.size() <= MAX_PLOT_BYTES ? plot : common::cut_to_bytes(plot, MAX_PLOT_BYTES) + "…");
  for (const auto& genre : record.genres()) text_element(xml, "genre", genre);
  for (const auto& country : record.countries()) text_element(xml, "country", country);
  for (const auto& studio : record.studios()) text_element(xml, "studio", studio);
}

// The crew's writers, each once, in TMDB's order.
void write_people(QXmlStreamWriter& xml, const TitleRecord& record) {
  for (const auto& director : metadata::split_joined_names(record.director()))
    text_element(xml, "director", director);
  std::vector<std::string> writers;
  const Json& credits = record.credits_data();
  if (const auto crew = credits.find("crew"); crew != credits.end() && crew->is_array()) {
    for (const auto& member : *crew) {
      // value() throws on a JSON value that is no object, so is_object() has to be asked first.
      if (!member.is_object() || member.value("department", Json()) != "Writing") continue;
      const auto name = member.find("name");
      if (name == member.end() || !name->is_string() || name->get<std::string>().empty()) continue;
      if (std::find(writers.begin(), writers.end(), name->get<std::string>()) == writers.end())
        writers.push_back(name->get<std::string>());
    }
  }
  for (const auto& writer : writers) text_element(xml, "credits", writer);
  write_actors(xml, record);
}

// The address is a web address for the title's poster and a path relative to the title folder for
// a season's picture. A season of 0 means the title itself and writes no season attributes.
void poster_thumb(QXmlStreamWriter& xml, const std::string& address, int season = 0) {
  xml.writeStartElement(QStringLiteral("thumb"));
  xml.writeAttribute(QStringLiteral("aspect"), QStringLiteral("poster"));
  if (season > 0) {
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("season"));
    xml.writeAttribute(QStringLiteral("season"), QString::number(season));
  }
  xml.writeCharacters(qt(address));
  xml.writeEndElement();
}

void write_artwork(QXmlStreamWriter& xml, const TitleRecord& record, const NfoArtwork& artwork) {
  const auto posters = record.poster_urls();
  if (!artwork.custom_poster && !posters.empty()) poster_thumb(xml, posters.front());
  // The position gives the season, slot 0 being season 1, so the list must keep its empty slots.
  for (std::size_t i = 0; i < artwork.season_posters.size(); ++i)
    if (!artwork.season_posters[i].empty())
      poster_thumb(xml, artwork.season_posters[i], static_cast<int>(i) + 1);
  if (const auto backdrop = record.backdrop_url(); !backdrop.empty()) {
    xml.writeStartElement(QStringLiteral("fanart"));
    text_element(xml, "thumb", backdrop);
    xml.writeEndElement();
  }
}

// Kodi ignores season.nfo; it names a series' seasons from these.
void write_season_names(QXmlStreamWriter& xml, const TitleRecord& record) {
  // Without a count the loop's first test fails before the value is read. A count of 3 names
  // seasons 1 to 3; numbering starts at 1, so a season 0 gets no name.
  const auto seasons = record.number_of_seasons();
  // As many as there are season folders, whatever TMDB's count says.
  for (std::int64_t s = 1; seasons && s <= std::min(*seasons, MAX_SEASON_FOLDERS); ++s) {
    xml.writeStartElement(QStringLiteral("namedseason"));
    xml.writeAttribute(QStringLiteral("number"), QString::number(s));
    xml.writeCharacters(qt("فصل " + std::to_string(s)));
    xml.writeEndElement();
  }
}

void write_set(QXmlStreamWriter& xml, const TitleRecord& record) {
  const auto collection = record.collection_id();
  if (record.is_series() || !collection) return;
  xml.writeStartElement(QStringLiteral("set"));
  xml.writeAttribute(QStringLiteral("tmdbcolid"), QString::number(*collection));
  text_element(xml, "name", record.collection_display_name());
  xml.writeEndElement();
}

}  // namespace

// Follows the same is_series() choice as the root element in title_nfo_xml(); file name and root
// must agree.
std::string_view title_nfo_name(const TitleRecord& record) {
  return record.is_series() ? TVSHOW_NFO : MOVIE_NFO;
}

std::string youtube_plugin_url(std::string_view watch_url) {
  // Accepts only the /watch path on the three listed hosts and returns an empty string for
  // anything else, which the caller takes as not playable. A watch address with v=abc123 gives an
  // add-on address ending in video_id=abc123.
  const QUrl url(qt(watch_url));
  const auto host = url.host().toLower();
  if (host != QStringLiteral("www.youtube.com") && host != QStringLiteral("youtube.com") &&
      host != QStringLiteral("m.youtube.com"))
    return {};
  if (url.path() != QStringLiteral("/watch")) return {};
  // The key is decoded fully and then percent-encoded again, so a character such as & inside it
  // cannot start another parameter of the add-on's address.
  const auto key = QUrlQuery(url).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
  if (key.isEmpty()) return {};
  return "plugin://plugin.video.youtube/play/?video_id=" +
         QString::fromLatin1(QUrl::toPercentEncoding(key)).toStdString();
}

std::string title_nfo_xml(const TitleRecord& record, std::string_view imdb_id, const NfoArtwork& artwork) {
  Document document(record.is_series() ? "tvshow" : "movie");
  auto& xml = document.xml();
  write_titles(xml, record);
  write_facts(xml, record);
  write_people(xml, record);
  write_ids(xml, record, imdb_id);
  write_set(xml, record);
  write_artwork(xml, record, artwork);
  if (record.is_series()) write_season_names(xml, record);
  // Jellyfin plays only the add-on's form; other sites are left out.
  for (const auto& trailer : record.trailer_urls()) {
    // Only the first trailer with an add-on form is written, in the record's order.
    if (auto playable = youtube_plugin_url(trailer); !playable.empty()) {
      text_element(xml, "trailer", playable);
      break;
    }
  }
  return document.finish();
}

// The number is written as given, without a range check, and the file carries no ids or artwork.
std::string season_nfo_xml(const TitleRecord& record, int season) {
  Document document("season");
  auto& xml = document.xml();
  const auto number = std::to_string(season);
  text_element(xml, "title", "فصل " + number);
  text_element(xml, "showtitle", record.title_fa());
  text_element(xml, "season", number);
  text_element(xml, "seasonnumber", number);
  return document.finish();
}

NfoWrite write_nfo(const fs::path& file, const std::string& xml, std::string* error) {
  std::error_code ec;
  // A symbolic link counts as present even when its target is gone, and then fails the
  // regular-file test below, so links are kept.
  const bool present = fs::exists(fs::symlink_status(file, ec));
  if (present) {
    std::string existing, reason;
    if (!fs::is_regular_file(fs::symlink_status(file, ec)) || !common::read_file(file, existing, &reason)) {
      // A kept file with a reason in error could not be examined; one with an empty error was read
      // and belongs to someone else. Callers can tell the two apart only by this.
      if (error) *error = reason.empty() ? "فایل معمولی نیست" : reason;
      return NfoWrite::kept;
    }
    const std::string marker = "<!--" + std::string(NFO_GENERATOR) + "-->";
    // The comment is searched for in the whole text, so a file that was reformatted but still
    // carries it counts as ours and is replaced.
    if (existing.find(marker) == std::string::npos) {
      if (error) error->clear();
      return NfoWrite::kept;
    }
  }
  return common::write_file_atomically(file, xml, error) ? NfoWrite::written : NfoWrite::failed;
}

}  // namespace vidorel::folders
