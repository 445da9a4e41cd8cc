/*
 * Writes a font record field by field and reads it back. The order and widths of the calls are the
 * format itself, so a change in the writer needs the same change in the reader.
 */
#include "foundation/fontsetting.h"

#include "foundation/valuestream.h"

std::string TextFontName;

void WriteFontSetting(ValueWriter &writer, const TFontSetting &setting)
{
    writer.WriteString(setting.Name);
    writer.WriteInt32Raw(int32_t(setting.ColBack));
    writer.WriteInt32Raw(int32_t(setting.Color));
    writer.WriteInt32Raw(setting.Grad);
    writer.WriteInt32Raw(setting.Size);
    writer.WriteByte(setting.Style);
    writer.WriteInt32Raw(setting.SizeTab);
    writer.WriteByte(setting.Frame ? 1 : 0);
    writer.WriteByte(setting.Adjust);
}

void ReadFontSetting(ValueReader &reader, TFontSetting &setting)
{
    setting.Name = reader.ReadString();
    setting.ColBack = uint32_t(reader.ReadInt32Raw());
    setting.Color = uint32_t(reader.ReadInt32Raw());
    setting.Grad = reader.ReadInt32Raw();
    setting.Size = reader.ReadInt32Raw();
    setting.Style = reader.ReadByte();
    setting.SizeTab = reader.ReadInt32Raw();
    // Any byte but 0 counts as a frame; the writer stores 0 or 1.
    setting.Frame = reader.ReadByte() != 0;
    setting.Adjust = reader.ReadByte();
}
