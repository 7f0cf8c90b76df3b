// String ids of the XML exchange's progress texts (resources/vorbel/xml_strings.rc).
#pragma once

#include "platform/base/Types.h"

constexpr UINT IDS_XML_LOADING_DOCUMENT = 65061;    // "Loading the XML document..."
constexpr UINT IDS_XML_IMPORTING_CONTEXTS = 65062;  // "Importing contexts..."
constexpr UINT IDS_XML_LOADING_TASKS = 65063;       // "Loading To-Do items..."
constexpr UINT IDS_XML_IMPORTING_INCLUDES = 65064;  // "Importing included contexts..."
constexpr UINT IDS_XML_CREATING_DOCUMENT = 65065;   // "Creating  output XML document..."
constexpr UINT IDS_XML_EXPORTING_TASKS = 65066;     // "Exporting To-Do items..."
constexpr UINT IDS_XML_EXPORTING_CONTEXTS = 65067;  // "Exporting contexts..."
constexpr UINT IDS_XML_IMPORTING_FLAGS = 65370;     // "Importing flags..."
constexpr UINT IDS_XML_EXPORTING_FLAGS = 65372;     // "Exporting flags..."
