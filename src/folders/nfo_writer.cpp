#include "nfo_writer.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>
#include <system_error>

#include "atomic_file.h"
#include "text.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;
using metadata::TitleRecord;

// Kodi lists cast members in order; a long TMDB cast is cut here.
constexpr std::size_t MAX_ACTORS = 20;

QString qt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::vector<std::string> split_names(const std::string& joined) {
  std::vector<std::string> names;
  if (joined == "-") return names;
  std::size_t start = 0;
  while (start <= joined.size()) {
    const auto comma = joined.find(", ", start);
    const auto name = common::strip_white_space(joined.substr(start, comma - start));
    if (!name.empty()) names.push_back(name);
    if (comma == std::string::npos) break;
    start = comma + 2;
  }
  return names;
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
    xml_.writeComment(qt(NFO_GENERATOR));
    xml_.writeStartElement(QLatin1String(root));
  }
  QXmlStreamWriter& xml() { return xml_; }
  std::string finish() {
    xml_.writeEndElement();
    xml_.writeEndDocument();
    // A writer on a string leaves the encoding out of the declaration.
    static const QString declaration = QStringLiteral("<?xml version=\"1.0\"");
    if (text_.startsWith(declaration))
      text_.insert(declaration.size(), QStringLiteral(" encoding=\"UTF-8\""));
    return text_.toStdString();
  }

 private:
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
      if (order == MAX_ACTORS) break;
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
  if (order > 0) return;
  // No credits kept: the names the record shows.
  for (const auto& name : split_names(record.actors())) {
    xml.writeStartElement(QStringLiteral("actor"));
    text_element(xml, "name", name);
    text_element(xml, "order", std::to_string(order++));
    xml.writeEndElement();
  }
}

std::optional<std::int64_t> tmdb_id(const TitleRecord& record) {
  const Json& credits = record.credits_data();
  const auto id = credits.find("id");
  if (id == credits.end() || !id->is_number_integer()) return std::nullopt;
  return id->get<std::int64_t>();
}

}  // namespace

std::string_view title_nfo_name(const TitleRecord& record) {
  return record.is_series() ? TVSHOW_NFO : MOVIE_NFO;
}

std::string title_nfo_xml(const TitleRecord& record, std::string_view imdb_id) {
  Document document(record.is_series() ? "tvshow" : "movie");
  auto& xml = document.xml();
  write_titles(xml, record);
  const auto year = record.release_year();
  if (year.size() == 4) text_element(xml, "year", year);
  if (record.rating() > 0) text_element(xml, "rating", record.rating_text());
  const auto plot = record.overview();
  if (plot != metadata::NO_OVERVIEW_TEXT) text_element(xml, "plot", plot);
  for (const auto& genre : record.genres()) text_element(xml, "genre", genre);
  for (const auto& director : split_names(record.director())) text_element(xml, "director", director);
  write_actors(xml, record);
  if (!imdb_id.empty()) {
    xml.writeStartElement(QStringLiteral("uniqueid"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("imdb"));
    xml.writeAttribute(QStringLiteral("default"), QStringLiteral("true"));
    xml.writeCharacters(qt(imdb_id));
    xml.writeEndElement();
  }
  if (const auto id = tmdb_id(record)) {
    xml.writeStartElement(QStringLiteral("uniqueid"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("tmdb"));
    if (imdb_id.empty()) xml.writeAttribute(QStringLiteral("default"), QStringLiteral("true"));
    xml.writeCharacters(QString::number(*id));
    xml.writeEndElement();
  }
  if (!record.is_series() && record.collection_id()) {
    xml.writeStartElement(QStringLiteral("set"));
    text_element(xml, "name", record.collection_display_name());
    xml.writeEndElement();
  }
  const auto trailers = record.trailer_urls();
  if (!trailers.empty()) text_element(xml, "trailer", trailers.front());
  return document.finish();
}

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
  const bool present = fs::exists(fs::symlink_status(file, ec));
  if (present) {
    std::string existing, reason;
    if (!fs::is_regular_file(fs::symlink_status(file, ec)) || !common::read_file(file, existing, &reason)) {
      if (error) *error = reason.empty() ? "فایل معمولی نیست" : reason;
      return NfoWrite::kept;
    }
    const std::string marker = "<!--" + std::string(NFO_GENERATOR) + "-->";
    if (existing.find(marker) == std::string::npos) {
      if (error) error->clear();
      return NfoWrite::kept;
    }
  }
  return common::write_file_atomically(file, xml, error) ? NfoWrite::written : NfoWrite::failed;
}

}  // namespace vidorel::folders
