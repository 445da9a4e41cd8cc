#pragma once
// German in the English program: the texts a window shows and a reader
// speaks (its title, names, values and hints, every choice of its list
// boxes, the items of its menus) that hold an umlaut, a sharp s or a German word English does not
// share. One line each, naming the text and what marks it.
#include <string>
#include <vector>

class QWidget;

std::vector<std::string> GermanTexts(QWidget &window);
