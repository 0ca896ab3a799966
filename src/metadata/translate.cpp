#include "metadata/translate.h"

#include <stdexcept>

#include "common/http_client.h"
#include "common/install_config.h"
#include "common/json_io.h"
#include "common/log.h"
#include "common/text.h"

namespace vidorel::metadata {
namespace {

// The answer is an array whose first element lists the translated sentences,
// each an array starting with the translation.
std::string joined_translation(const Json& answer) {
  if (!answer.is_array() || answer.empty()) throw std::runtime_error("unexpected answer");
  const Json& sentences = answer.at(0);
  // A null list is not an error: the empty result makes translate_text return the input without
  // logging.
  if (sentences.is_null()) return {};
  if (!sentences.is_array()) throw std::runtime_error("unexpected answer");
  std::string result;
  // Pieces are joined with no separator and unusable entries skipped: [["a
  // ","x"],["b","y"],[null]] gives "a b".
  for (const auto& sentence : sentences)
    if (sentence.is_array() && !sentence.empty() && sentence.at(0).is_string())
      result += sentence.at(0).get<std::string>();
  return result;
}

}  // namespace

std::string translate_text(std::string_view text, const common::ProxyChoice& proxy) {
  if (common::is_blank(text)) return {};
  try {
    if (text.size() > TRANSLATE_MAX_BYTES)
      throw std::runtime_error("text longer than " + std::to_string(TRANSLATE_MAX_BYTES) + " bytes");
    std::string base = common::install_config().translate_base;
    while (!base.empty() && base.back() == '/') base.pop_back();
    common::HttpRequest request(proxy);
    request.url = base + "/translate_a/single";
    request.query = {{"client", "gtx"}, {"sl", "auto"}, {"tl", "fa"}, {"dt", "t"}, {"q", std::string(text)}};
    request.connect_timeout = TRANSLATE_TIMEOUT;
    request.read_timeout = TRANSLATE_TIMEOUT;
    request.total_timeout = TRANSLATE_TIMEOUT;
    const auto response = common::http_request(request);
    if (!response.answered()) throw std::runtime_error(response.error);
    if (response.status != 200)
      throw std::runtime_error("the service answered with status " + std::to_string(response.status));
    std::string parse_error;
    const auto answer = common::parse_json(response.body, &parse_error);
    if (!answer) throw std::runtime_error("the answer is not JSON: " + parse_error);
    std::string translated = joined_translation(*answer);
    if (translated.empty()) return std::string(text);
    return translated;
  } catch (const std::exception& error) {
    common::log_error(std::string("خطا در ترجمه: ") + error.what());
    return std::string(text);
  }
}

}  // namespace vidorel::metadata
