/*
 * Defines one registry path as a shared constant, without a root hive.
 */
#include "framework/Framework.h"

#include "moravel/windows/FormatSettings.h"

const char kSuiteRegistryKey[] = "SOFTWARE\\Pelmora\\Velko Manager";
