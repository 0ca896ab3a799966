#pragma once

#include <QImage>
#include <QSize>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vidorel::imaging {

inline constexpr std::string_view FOLDER_ICON_NAME = "foldericon.ico";

// Cuts the poster into the folder shape of the mask (resource_path(mask_path)
// when that exists, else mask_path itself, generated there when missing),
// writes the first 18 characters of title_text on the tab as they are, marks
// the top-left corner amber for "dub" and red for "sub", and saves a seven-size
// ICO at icon_path. False (and a log line) on failure; when writing the icon
// file was what failed, error (when given) receives the write's reason.
bool create_folder_icon_from_poster(const std::filesystem::path& poster_path,
                                    const std::filesystem::path& icon_path,
                                    const std::filesystem::path& mask_path = "folder_mask.png",
                                    const std::optional<std::string>& title_text = std::nullopt,
                                    std::string_view dub_sub = "", std::string* error = nullptr);

// The folder shape: black, two white rounded rectangles.
QImage folder_mask_image(QSize size = QSize(400, 400));
// Writes the folder shape as PNG unless a file is already there. Throws on failure.
void create_folder_mask_png(const std::filesystem::path& mask_path = "folder_mask.png",
                            QSize size = QSize(400, 400));

// The three lines of desktop.ini, each ending in CR LF, UTF-8 without BOM.
std::string desktop_ini_text(std::string_view icon_filename = FOLDER_ICON_NAME);

// Makes the shell show icon_filename (already in the folder) as the folder's
// icon: desktop.ini, hidden files and the folder marked through the platform
// layer, then a shell refresh. False (and a log line) on failure; when a
// change to the folder failed, error (when given) receives the reason.
bool set_folder_icon(const std::filesystem::path& folder_path,
                     std::string_view icon_filename = FOLDER_ICON_NAME, std::string* error = nullptr);

}  // namespace vidorel::imaging
