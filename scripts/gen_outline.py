#!/usr/bin/env python3
"""Writes a large Markdown outline for measuring the program on big maps.

  gen_outline.py random <items> [seed] [words]
                                         items of random depth (0 to 6, so up
                                         to 7 levels): half the time one level
                                         deeper than the item before, else
                                         any level up to its own; about a
                                         quarter are top-level items
  gen_outline.py pairs <items>           top-level items with one child each
  gen_outline.py flat <items>            one root with every other item under it

Titles are a few words each, every fifth item carries a line of body text.
words is "ascii" (the default) or "scripts": each item's words then come
from one of ten writing systems by turns (Arabic, Hebrew, Thai, Devanagari,
Tamil, Chinese, Japanese, Korean, Greek, Cyrillic), every third item with a
colour emoji among them, and the outline has the same shape and word
counts as the ASCII one of the same seed, so the two time alike but for
the text. The same arguments always give the same outline.
"""
import random
import sys

WORDS = ("reading notes paper method result figure proof model data survey "
         "theory review chapter section claim source idea draft").split()

# Eighteen words of each writing system, one for each ASCII word; Chinese
# and Japanese are written without spaces, so their words are joined.
SCRIPTS = [
    ("قراءة ملاحظات ورقة طريقة نتيجة شكل برهان نموذج بيانات مسح نظرية مراجعة "
     "فصل قسم ادعاء مصدر فكرة مسودة").split(),
    ("קריאה הערות מאמר שיטה תוצאה איור הוכחה מודל נתונים סקר תאוריה סקירה "
     "פרק סעיף טענה מקור רעיון טיוטה").split(),
    ("การอ่าน บันทึก บทความ วิธีการ ผลลัพธ์ รูปภาพ การพิสูจน์ แบบจำลอง ข้อมูล "
     "การสำรวจ ทฤษฎี การทบทวน บทที่ ส่วน ข้อความ แหล่งที่มา ความคิด ร่าง").split(),
    ("पठन टिप्पणियाँ पत्र विधि परिणाम चित्र प्रमाण प्रतिरूप आँकड़े सर्वेक्षण सिद्धांत "
     "समीक्षा अध्याय खंड दावा स्रोत विचार मसौदा").split(),
    ("வாசிப்பு குறிப்புகள் கட்டுரை முறை முடிவு படம் நிரூபணம் மாதிரி தரவு கணக்கெடுப்பு "
     "கோட்பாடு மதிப்பாய்வு அத்தியாயம் பிரிவு கூற்று மூலம் யோசனை வரைவு").split(),
    "阅读 笔记 论文 方法 结果 图表 证明 模型 数据 调查 理论 综述 章节 部分 主张 来源 想法 草稿".split(),
    "読書 メモ 論文 方法 結果 図表 証明 モデル データ 調査 理論 レビュー 章 節 主張 出典 アイデア 下書き".split(),
    ("읽기 노트 논문 방법 결과 그림 증명 모델 데이터 조사 이론 검토 "
     "장 절 주장 출처 아이디어 초안").split(),
    ("ανάγνωση σημειώσεις άρθρο μέθοδος αποτέλεσμα σχήμα απόδειξη μοντέλο δεδομένα "
     "έρευνα θεωρία ανασκόπηση κεφάλαιο ενότητα ισχυρισμός πηγή ιδέα προσχέδιο").split(),
    ("чтение заметки статья метод результат рисунок доказательство модель данные "
     "обзор теория рецензия глава раздел утверждение источник идея черновик").split(),
]
UNSPACED = (5, 6)  # Chinese, Japanese
EMOJI = "📚 🔬 💡 ✅ 🌍 ❤️ 👩‍🔬 🇫🇮".split()


class Words:
    """Picks words by the same random draws whatever the writing system."""

    def __init__(self, rng, kind):
        self.rng, self.kind = rng, kind

    def line(self, i, count):
        picks = [self.rng.randrange(len(WORDS)) for _ in range(count)]
        if self.kind == "ascii":
            return " ".join(WORDS[k] for k in picks)
        script = i % len(SCRIPTS)
        words = [SCRIPTS[script][k] for k in picks]
        if i % 3 == 0:
            words.insert(len(words) // 2, EMOJI[i % len(EMOJI)])
        return ("" if script in UNSPACED else " ").join(words)


def title(words, i):
    return f"{words.line(i, words.rng.randint(2, 5))} {i}"


def main():
    if (len(sys.argv) < 3 or sys.argv[1] not in ("random", "pairs", "flat")
            or (len(sys.argv) > 4 and sys.argv[4] not in ("ascii", "scripts"))):
        sys.exit(__doc__)
    kind, items = sys.argv[1], int(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 14)
    words = Words(rng, sys.argv[4] if len(sys.argv) > 4 else "ascii")
    out = []
    level = 0
    for i in range(items):
        if kind == "random":
            if i and level < 6 and rng.random() < 0.5:
                level += 1
            elif i:
                level = rng.randint(0, level)
        elif kind == "pairs":
            level = i % 2
        else:
            level = 1 if i else 0
        out.append("  " * level + "- " + title(words, i))
        if i % 5 == 0:
            out.append("  " * level + "  " + words.line(i, 8))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
