#pragma once

// Registers the data files compiled into this library (texts, themes, search
// index). Safe to call any number of times; every reader calls it first.
void initAppResources();
