[ PlayList ]
file1 = "café.mp3"
FILE2=sub\x.mp3
[other]
File3=x
