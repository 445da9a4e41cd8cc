#pragma once
// The symbols of the message box, drawn at their design sizes on a
// transparent background.
#include <QImage>

QImage InformationPicture();   // 29 x 53
QImage QuestionPicture();      // 32 x 60
QImage ExclamationPicture();   // 21 x 53
QImage BandPicture();          // 29 x 31
QImage TapePicture();          // 37 x 26
