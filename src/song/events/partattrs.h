#pragma once
// Part-number maintenance of an event's attribute list, shared by the
// collections of messages, texts and symbols.
#include <cstdint>
#include <memory>

class TAttributeList;

// Frees the attributes of the part (and the list when it becomes empty);
// attributes of higher parts move down by one.
void RemovePartAttributes(std::unique_ptr<TAttributeList> &list, int32_t part);
// Every attribute of fromPart gets toPart.
void RenumberPartAttributes(TAttributeList *list, int32_t fromPart, int32_t toPart);
// Every attribute's part number gets delta added when the result is 0 or more.
void ShiftPartAttributes(TAttributeList *list, int32_t delta);
