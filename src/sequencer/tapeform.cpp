/*
 * Anchors the tape view interface with its one out-of-line destructor.
 */
#include "sequencer/tapeform.h"

TTapeForm::~TTapeForm() = default;
