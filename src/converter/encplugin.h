#pragma once
// The codec record: one entry of the encoder registry, built-in or loaded from Plugins/.

#include "orva3/encoder_plugin.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace orva3::converter {

struct TEncPlugin {
    ORVA3_EncHeader Header{}; // the nine slots, as the header function filled them
    void *Module = nullptr;   // dlopen handle of a plugin; nullptr for the built-ins
    QString FileName;         // the module's file name; the program's own for the built-ins

    // Slot texts ("" for an empty slot).
    QString author() const;
    QString name() const;
    QString description() const;
    QString filter() const;
    QString readTypes() const;
    QString formatText() const;
    // Slot 5 split at "|", empty entries dropped.
    QStringList formats() const;
    // The format a new choice of this encoder starts at: CD quality (44.1 kHz, 16 bit, stereo)
    // at 192 kbps or the nearest bit rate, read from the format texts (see preferredFormat).
    int preferredFormat() const;
    // Extensions named by the save filter ("WAV Encoder (*.wav;)|" gives ".wav"), lower case.
    QStringList outputExtensions() const;

    bool encodes() const { return Header.Encode != nullptr; }
    bool decodes() const { return Header.Decode != nullptr && Header.CanRead != nullptr; }
};

using EncPluginPtr = std::shared_ptr<const TEncPlugin>;

// The index of the format text nearest to CD quality: 44.1 kHz ("44 KHz", "44kHz, ",
// "44100 Hz"), then 16 bit and 2 channels where the text names them, then the bit rate nearest
// to 192 kbps where it names one (of two as near, the higher), else the text marked "(default)".
// 0 when no text names a rate (a plugin's own wording).
int preferredFormat(const QStringList &formats);

} // namespace orva3::converter
