#pragma once
// A text of the catalogue as each language must read it, and the check of a list of them.

#include "i18n/cv_strings.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace cv::test {

inline constexpr AppLanguage kLanguages[] = {AppLanguage::de, AppLanguage::en, AppLanguage::es,
                                             AppLanguage::it};

struct Example {
    const char* what;
    std::function<QString(const CvStrings&)> read;
    QString de, en, es, it;
};

inline void expectAllLanguages(const std::vector<Example>& examples) {
    for (const Example& e : examples) {
        SCOPED_TRACE(e.what);
        EXPECT_EQ(e.read(CvStrings(AppLanguage::de)).toStdString(), e.de.toStdString());
        EXPECT_EQ(e.read(CvStrings(AppLanguage::en)).toStdString(), e.en.toStdString());
        EXPECT_EQ(e.read(CvStrings(AppLanguage::es)).toStdString(), e.es.toStdString());
        EXPECT_EQ(e.read(CvStrings(AppLanguage::it)).toStdString(), e.it.toStdString());
    }
}

} // namespace cv::test
