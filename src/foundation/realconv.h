#pragma once
// Exact converters for the binary real formats of stored files.
#include <cstdint>

// 80-bit x87 extended real, 10 bytes little-endian.
double Extended80ToDouble(const uint8_t bytes[10]);
void DoubleToExtended80(double value, uint8_t bytes[10]);

// 6-byte real: byte 0 exponent biased by 129 (0 = zero), bytes 1..5 a 39-bit
// fraction, least significant first, sign in the top bit of byte 5.
double Real48ToDouble(const uint8_t bytes[6]);
void DoubleToReal48(double value, uint8_t bytes[6]);   // out of range throws ERangeError

// Date-time double: days since 30 December 1899, fraction = time of day.
double DateTimeFromBytes(const uint8_t bytes[8]);
void DateTimeToBytes(double value, uint8_t bytes[8]);
