#pragma once
// The two picture strips the device lists draw from, drawn through the
// drawing surface:
//   "DevicePictures.bmp"  cells 50 x 29, one row per device symbol number
//                         (0..12), column 1 normal, column 2 selected
//   "LibMainMultiPic.bmp" cells 33 x 29, column 1 normal, column 2 selected;
//                         rows: 0 device settings, 1 instruments, 2 drums,
//                         3 controllers, 4 MIDI-in port, 5 an output port
//                         that is no hardware port, 6 a hardware MIDI port
#include <QImage>

constexpr int DeviceCellWidth = 50, DeviceCellHeight = 29;
constexpr int LibraryCellWidth = 33, LibraryCellHeight = 29;
constexpr int LibraryPictureRows = 7;

QImage DrawDevicePictureStrip();
QImage DrawLibraryPictureStrip();
