// The settings file: the values in memory with their defaults, loading them
// from the hand-editable text file and writing it back whole.
#pragma once

#include <string>

#include "map/map.h"

namespace velku {

// The settings, named by their keys in the file and kept in the file's order.
struct Config {
  std::string serif_font;                   // face for titles and print; empty: discover
  std::string mono_font;                    // face for bodies and the interface; empty: discover
  float title_size = defaults::kTitleSize;  // pixels at zoom 1
  float body_size = defaults::kBodySize;    // pixels at zoom 1
  float ui_font_size = 11.5f;               // pixels at display scale 1
  float weight = 400;                       // OpenType weight of the serif faces
  float gamma = 1.18f;                      // exponent of the glyph coverage table
  std::string features = "calt,liga,kern";  // OpenType features for shaping
  float node_width = defaults::kNodeWidth;  // world units; where titles wrap
  float node_min_height = defaults::kNodeMinHeight;  // world units
  float node_pad = defaults::kNodePad;      // world units; inner margin of a node
  float zoom = 1;                           // start zoom; the live zoom is saved at exit
  bool dots = true;                         // dotted canvas background
  bool zen = false;                         // hide the menu bar
  bool curved_edges = true;                 // links as curves
  bool show_bodies = true;                  // node bodies on the canvas
  float tidy_gap_x = defaults::kTidyGapX;   // world units
  float tidy_gap_y = defaults::kTidyGapY;   // world units
  bool splash = true;                       // show the startup mark
  int splash_ms = 1200;                     // how long the mark stays
  float pdf_margin_pt = 36;                 // page margin in points
  bool pdf_a4 = false;                      // A4 paper
  bool pdf_landscape = true;                // landscape pages

  // Overlays what the file at path says on the values in memory and holds
  // every number to its range. False when the file cannot be read; then
  // nothing changes.
  [[nodiscard]] bool load(const std::string& path);
  // Rewrites the whole file, comments included, through the one safe
  // writer; a file without write permission stays. False when it cannot be
  // written.
  [[nodiscard]] bool save(const std::string& path) const;
};

// The settings file's name inside the preferences folder.
inline constexpr const char* kSettingsName = "velku-mapper.cfg";

// The per-user preferences folder (created by SDL when missing), ending with
// the folder separator; empty when SDL cannot provide one.
std::string prefFolder();

// The same folder's path without creating it, for a mode that only reads
// from it; empty when there is none.
std::string prefFolderPath();

// name inside the preferences folder prefPath, or name alone (relative to the
// working folder) when prefPath is empty.
std::string prefFile(const std::string& prefPath, const std::string& name);

// The range a number setting of the file is held to on load (key as in the
// file); false for a key that is not a number setting.
bool settingRange(const std::string& key, float& low, float& high);

// The settings text that save writes for c.
std::string settingsText(const Config& c);

}  // namespace velku
