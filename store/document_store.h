#pragma once

// The store's public face: the document, how it is read and written, and the data file.
#include "store/data_file.h"
#include "store/document.h"
#include "store/document_reader.h"
#include "store/document_writer.h"
