#pragma once
// Layout presets applied to and taken from a score layout: the preset values
// of the score's page set-up, print section and first print track.
#include "layout/layoutpresets.h"

class TScoreData;

TPresetLayout PresetLayoutOf(const TScoreData &score);
// The page set-up and section values into the score; its print tracks and
// the section's other fields stay.
void ApplyPresetLayout(const TPresetLayout &layout, TScoreData &score);

// Preset n (-1 the standard preset) into the score; the System values go to record.
void LoadLayoutPreset(TLayoutPresetFile &file, int n, TScoreData &score, TLayoutSystemValues &record);
// The score's layout over preset n, or as a new preset at the end.
void SaveLayoutPreset(TLayoutPresetFile &file, const std::string &name, bool append, int n,
                      const TScoreData &score);
// The start-up step: preset 0 into a layout of the page defaults, then into the settings.
void InitDefaultLayout(TLayoutPresetFile &file);
