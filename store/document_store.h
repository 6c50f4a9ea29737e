#pragma once

// The store's public face: the document, how it is read and written, and the data file.
#include "store/disk/data_file.h"
#include "store/document/document.h"
#include "store/document/document_reader.h"
#include "store/document/document_writer.h"
