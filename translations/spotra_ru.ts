<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>spotra::AboutDialog</name>
    <message>
        <source>Spotra %1</source>
        <translation>Spotra, версия %1</translation>
    </message>
    <message>
        <source>Left mouse button on the picture - placing a new </source>
        <translation>Левая кнопка мыши на картинке - установка новой </translation>
    </message>
    <message>
        <source>marker</source>
        <translation>метки</translation>
    </message>
    <message>
        <source>Right mouse button on a free place - erasing the </source>
        <translation>Правая кнопка мыши на свободном месте - стирание </translation>
    </message>
    <message>
        <source>last marker</source>
        <translation>последней метки</translation>
    </message>
    <message>
        <source>Right mouse button on a marker - erasing this </source>
        <translation>Правая кнопка мыши на точке - стирание данной </translation>
    </message>
    <message>
        <source>marker</source>
        <comment>the marker under the pointer</comment>
        <translation>метки</translation>
    </message>
    <message>
        <source>Besides, markers can be dragged about the picture </source>
        <translation>Кроме того, метки можно «таскать» по картинке с </translation>
    </message>
    <message>
        <source>with the mouse</source>
        <translation>помощью мыши</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>spotra::CommandLine</name>
    <message>
        <source>Count objects on a picture by hand.</source>
        <translation>Ручной подсчёт объектов на картинке.</translation>
    </message>
    <message>
        <source>A picture to open at start, as File &gt; Open image would, or a folder of pictures to open as a study, as File &gt; Open folder would (a name or a file:// URL).</source>
        <translation>Картинка, которую открыть при запуске, как это делает Файл &gt; Открыть изображение, или папка картинок, которую открыть как серию, как это делает Файл &gt; Открыть папку (имя или адрес file://).</translation>
    </message>
</context>
<context>
    <name>spotra::EditHistory</name>
    <message>
        <source>add marker</source>
        <translation>установка метки</translation>
    </message>
    <message>
        <source>remove marker</source>
        <translation>стирание метки</translation>
    </message>
    <message>
        <source>drag marker</source>
        <translation>перемещение метки</translation>
    </message>
    <message>
        <source>resize markers</source>
        <translation>изменение размера меток</translation>
    </message>
    <message>
        <source>clear markers</source>
        <translation>очистка меток</translation>
    </message>
    <message>
        <source>change marker class</source>
        <translation>смена класса метки</translation>
    </message>
    <message>
        <source>clear static markers</source>
        <translation>очистка статических меток</translation>
    </message>
    <message>
        <source>open mask</source>
        <translation>открытие маски</translation>
    </message>
    <message>
        <source>import markers</source>
        <translation>импорт меток</translation>
    </message>
    <message>
        <source>add proposed markers</source>
        <translation>добавление предложенных меток</translation>
    </message>
</context>
<context>
    <name>spotra::ErrorBox</name>
    <message>
        <source>File: %1</source>
        <translation>Файл: %1</translation>
    </message>
</context>
<context>
    <name>spotra::MainWindow</name>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Отменить</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Повторить</translation>
    </message>
    <message>
        <source>&amp;Open image</source>
        <translation>&amp;Открыть изображение</translation>
    </message>
    <message>
        <source>Open image|Open image file</source>
        <translation>Открыть изображение|Открыть файл изображения</translation>
    </message>
    <message>
        <source>Open &amp;mask bitmap</source>
        <translation>Открыть &amp;маску</translation>
    </message>
    <message>
        <source>Open mask|Open mask bitmap</source>
        <translation>Открыть маску|Открыть точечный рисунок маски</translation>
    </message>
    <message>
        <source>&amp;Import markers from text</source>
        <translation>&amp;Импорт меток из текста</translation>
    </message>
    <message>
        <source>Import markers|Import markers from a text file</source>
        <translation>Импорт меток|Импорт меток из текстового файла</translation>
    </message>
    <message>
        <source>&amp;Save image</source>
        <translation>&amp;Сохранить изображение</translation>
    </message>
    <message>
        <source>Save image|Save image to a file</source>
        <translation>Сохранить изображение|Сохранить изображение в файл</translation>
    </message>
    <message>
        <source>Save markers as a &amp;bitmap</source>
        <translation>Сохранить метки как &amp;точечный рисунок</translation>
    </message>
    <message>
        <source>Save mask|Save an image with new markers on an empty (white) background</source>
        <translation>Сохранить маску|Сохранить изображение с новыми метками на пустом (белом) фоне</translation>
    </message>
    <message>
        <source>&amp;Export markers to text</source>
        <translation>&amp;Экспорт меток в текст</translation>
    </message>
    <message>
        <source>Export markers|Export markers to a text file</source>
        <translation>Экспорт меток|Экспорт меток в текстовый файл</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>В&amp;ыход</translation>
    </message>
    <message>
        <source>Exit|Exit application</source>
        <translation>Выход|Завершить работу программы</translation>
    </message>
    <message>
        <source>Clear s&amp;tatic markers</source>
        <translation>Очистить &amp;статические метки</translation>
    </message>
    <message>
        <source>Clear static markers|Clear all static markers</source>
        <translation>Очистить статические метки|Очистить все статические метки</translation>
    </message>
    <message>
        <source>Clear &amp;dynamic markers</source>
        <translation>Очистить &amp;динамические метки</translation>
    </message>
    <message>
        <source>Clear dynamic markers|Clear all dynamic markers</source>
        <translation>Очистить динамические метки|Очистить все динамические метки</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>&amp;О программе...</translation>
    </message>
    <message>
        <source>About|Displays program information, version number, and copyright</source>
        <translation>О программе|Сведения о программе, номер версии и авторские права</translation>
    </message>
    <message>
        <source>Undo|Undo the last change to the markers</source>
        <translation>Отменить|Отменить последнее изменение меток</translation>
    </message>
    <message>
        <source>Redo|Redo the last change to the markers that was undone</source>
        <translation>Повторить|Повторить последнее отменённое изменение меток</translation>
    </message>
    <message>
        <source>Re&amp;cover last count</source>
        <translation>&amp;Восстановить последний подсчёт</translation>
    </message>
    <message>
        <source>Recover last count|Reopen the picture last counted and bring its markers back</source>
        <translation>Восстановить последний подсчёт|Снова открыть последнюю картинку подсчёта и вернуть её метки</translation>
    </message>
    <message>
        <source>Zoom &amp;in</source>
        <translation>&amp;Увеличить</translation>
    </message>
    <message>
        <source>Zoom in|Show the picture larger</source>
        <translation>Увеличить|Показать картинку крупнее</translation>
    </message>
    <message>
        <source>Zoom &amp;out</source>
        <translation>У&amp;меньшить</translation>
    </message>
    <message>
        <source>Zoom out|Show the picture smaller</source>
        <translation>Уменьшить|Показать картинку мельче</translation>
    </message>
    <message>
        <source>&amp;Actual size</source>
        <translation>&amp;Исходный размер</translation>
    </message>
    <message>
        <source>Actual size|Show the picture at 100 %, one screen pixel a picture pixel</source>
        <translation>Исходный размер|Показать картинку в масштабе 100 %, пиксель экрана на пиксель картинки</translation>
    </message>
    <message>
        <source>&amp;Fit to window</source>
        <translation>По размеру &amp;окна</translation>
    </message>
    <message>
        <source>Fit to window|Show the whole picture in the window</source>
        <translation>По размеру окна|Показать всю картинку в окне</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <source>File related commands</source>
        <translation>Команды для файлов</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Правка</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Правка</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Вид</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Масштаб</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Справка</translation>
    </message>
    <message>
        <source>Help topics</source>
        <translation>Разделы справки</translation>
    </message>
    <message>
        <source>Open image</source>
        <translation>Открыть изображение</translation>
    </message>
    <message>
        <source>Save image</source>
        <translation>Сохранить изображение</translation>
    </message>
    <message>
        <source>Import markers from a text file</source>
        <translation>Импорт меток из текстового файла</translation>
    </message>
    <message>
        <source>Export markers to a text file</source>
        <translation>Экспорт меток в текстовый файл</translation>
    </message>
    <message>
        <source>[Empty] - </source>
        <translation>[Пусто] - </translation>
    </message>
    <message>
        <source>Open mask bitmap</source>
        <translation>Открыть маску</translation>
    </message>
    <message>
        <source>Save markers as a bitmap</source>
        <translation>Сохранить метки как точечный рисунок</translation>
    </message>
    <message>
        <source>Zoom %1</source>
        <translation>Масштаб %1</translation>
    </message>
    <message>
        <source>Open &amp;folder...</source>
        <translation>Открыть &amp;папку...</translation>
    </message>
    <message>
        <source>Open folder|Open a folder of pictures as a study, a count kept for each picture</source>
        <translation>Открыть папку|Открыть папку картинок как серию, с подсчётом для каждой картинки</translation>
    </message>
    <message>
        <source>&amp;Next picture</source>
        <translation>Следу&amp;ющая картинка</translation>
    </message>
    <message>
        <source>Next picture|Keep this picture&apos;s count and open the next picture of the study</source>
        <translation>Следующая картинка|Сохранить подсчёт этой картинки и открыть следующую картинку серии</translation>
    </message>
    <message>
        <source>Pre&amp;vious picture</source>
        <translation>Пр&amp;едыдущая картинка</translation>
    </message>
    <message>
        <source>Previous picture|Keep this picture&apos;s count and open the previous picture of the study</source>
        <translation>Предыдущая картинка|Сохранить подсчёт этой картинки и открыть предыдущую картинку серии</translation>
    </message>
    <message>
        <source>Export study s&amp;ummary...</source>
        <translation>Экспорт с&amp;водки серии...</translation>
    </message>
    <message>
        <source>Export study summary|Export the counts of every picture of the study as a table (CSV)</source>
        <translation>Экспорт сводки серии|Экспорт подсчётов всех картинок серии в таблицу (CSV)</translation>
    </message>
    <message>
        <source>Open &amp;recent</source>
        <translation>После&amp;дние</translation>
    </message>
    <message>
        <source>Open recent|Open one of the pictures and folders opened lately</source>
        <translation>Последние|Открыть одну из недавно открытых картинок и папок</translation>
    </message>
    <message>
        <source>Export study summary</source>
        <translation>Экспорт сводки серии</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>Открыть папку</translation>
    </message>
    <message>
        <source>Picture %1 of %2 of the study; counts kept in %3</source>
        <translation>Картинка %1 из %2 серии; подсчёты хранятся в %3</translation>
    </message>
    <message>
        <source>This is the last picture of the study</source>
        <translation>Это последняя картинка серии</translation>
    </message>
    <message>
        <source>This is the first picture of the study</source>
        <translation>Это первая картинка серии</translation>
    </message>
    <message>
        <source>Open recent|Open %1</source>
        <translation>Последние|Открыть %1</translation>
    </message>
</context>
<context>
    <name>spotra::ToolStrip</name>
    <message>
        <source>Counters</source>
        <translation>Счётчики</translation>
    </message>
    <message>
        <source>Show grid</source>
        <translation>Сетка</translation>
    </message>
    <message>
        <source>Grid spacing</source>
        <translation>Шаг сетки</translation>
    </message>
    <message>
        <source>Point size</source>
        <translation>Размер точки</translation>
    </message>
    <message>
        <source>Invert</source>
        <translation>Инверсия</translation>
    </message>
</context>
</TS>
