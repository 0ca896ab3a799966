/*
 * Hands a link to IDMan.exe instead of fetching it here. download_with_idm trims and checks the
 * input, finds the program, settles the file name and starts the program detached; each failure
 * returns early with ok left false. A true ok says the program was started, not that the file has
 * arrived.
 */
#include "downloads/idm.h"

#include "common/log.h"
#include "common/paths.h"
#include "common/text.h"
#include "platform/platform.h"

namespace vidorel::downloads {

// The 32-bit and the native program folder, as the system names them
// (C:\Program Files (x86) and C:\Program Files on a usual installation).
std::vector<std::filesystem::path> idm_install_candidates() {
  return platform::program_files_candidates(std::filesystem::path("Internet Download Manager") / "IDMan.exe");
}

std::optional<std::filesystem::path> find_idm() {
  return platform::find_program("IDMan.exe", idm_install_candidates());
}

std::vector<std::string> idm_arguments(const std::string& link, const std::filesystem::path& folder,
                                       const std::string& file_name) {
  // Each value is its own element, so a folder such as D:\My Films needs no quoting here.
  return {"/d", link, "/p", common::path_utf8(folder), "/f", file_name, "/n", "/q"};
}

DownloadOutcome download_with_idm(const std::string& raw_link, const std::filesystem::path& destination,
                                  const DownloadReporter& reporter) {
  DownloadOutcome outcome;
  const std::string link = common::trim(raw_link);
  if (!check_download_input(link, destination, reporter, outcome)) return outcome;

  const auto program = find_idm();
  if (!program) {
    outcome.error = "لطفاً IDM را نصب کنید یا مسیر IDMan.exe را به PATH اضافه کنید.";
    if (reporter.error) reporter.error("IDM پیدا نشد", outcome.error);
    return outcome;
  }
  // No response is passed, so the name rests on the link alone or is a dated one.
  const std::string file_name = download_file_name(link, destination);
  // For the messages only; the arguments and outcome.file take the plain path.
  const std::string folder = common::ltr_isolated(common::path_utf8(destination));
  if (reporter.log) reporter.log("📁 پوشه ذخیره (IDM): " + folder);

  std::string error;
  if (!platform::start_detached(*program, idm_arguments(link, destination, file_name), &error)) {
    // A failure without a text still gets one, so outcome.error is not empty here.
    outcome.error = error.empty() ? "the program could not be started" : error;
    common::log_error("خطا در ارسال به IDM: " + outcome.error);
    if (reporter.error) reporter.error("خطا", "ارسال به IDM ناموفق بود:\n" + outcome.error);
    return outcome;
  }
  outcome.ok = true;
  outcome.file = destination / common::utf8_path(file_name);
  if (reporter.log) reporter.log("درخواست به IDM ارسال شد: " + common::ltr_isolated(link));
  if (reporter.info) reporter.info("ارسال شد", "لینک به IDM ارسال شد.\n\nپوشه ذخیره:\n" + folder);
  return outcome;
}

}  // namespace vidorel::downloads
